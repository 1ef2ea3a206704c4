#pragma once

#include <QString>
#include <QWidget>

namespace pm {

class PMText;

// "Not saved: <why>" across its parent, red at 12 % over the window as the
// editor's strip; hidden while every change is saved. Assistive technology
// hears it when it shows and when its words change.
class PMNotSavedStrip final : public QWidget {
    Q_OBJECT
public:
    explicit PMNotSavedStrip(QWidget* parent = nullptr);

    // Empty: saved, and the strip hides.
    void setProblem(const QString& problem);
    PMText* text() const { return m_text; }

private:
    PMText* m_text;
};

} // namespace pm
