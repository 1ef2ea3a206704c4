#pragma once

#include <QWidget>

namespace pm {

class PMText;

// A labelled row: title (and optional subtitle) at the leading side, the
// trailing control at the trailing side, vertically centred on each other.
class PMSettingsRow : public QWidget {
    Q_OBJECT
public:
    PMSettingsRow(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent = nullptr);

    PMText* titleView() const { return m_title; }
    PMText* subtitleView() const { return m_subtitle; }
    QWidget* trailing() const { return m_trailing; }

private:
    PMText* m_title;
    PMText* m_subtitle = nullptr;
    QWidget* m_trailing;
};

} // namespace pm
