#pragma once

#include <QWidget>

namespace pm {

class PMText;
class SymbolView;

// A section caption: the symbol and the title in capitals, letter-spaced,
// both tertiary, then the optional accessory at the trailing end.
class PMSectionHeader : public QWidget {
    Q_OBJECT
public:
    PMSectionHeader(const QString& icon, const QString& title, QWidget* accessory = nullptr, QWidget* parent = nullptr);

    QString displayedTitle() const;
    PMText* titleView() const { return m_title; }
    SymbolView* iconView() const { return m_icon; }
    QWidget* accessory() const { return m_accessory; }

private:
    SymbolView* m_icon;
    PMText* m_title;
    QWidget* m_accessory;
};

} // namespace pm
