#pragma once

#include <QAbstractButton>

namespace pm {

// A settings sidebar entry: symbol, title and optional badge on a rounded
// rectangle 9 that shows selection, or hover when not selected. The whole
// rectangle takes clicks; clicking only emits clicked(): the caller decides
// the selection.
class PMSidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    PMSidebarItem(const QString& icon, const QString& title, const QString& badge = {}, bool selected = false,
        QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setBadge(const QString& badge);
    QString badge() const { return m_badge; }
    bool isHovered() const { return m_hover; }
    // The badge capsule inside the item; empty without a badge.
    QRectF badgeRect() const;
    QRectF titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;
    QFont badgeFont() const;

    QString m_icon;
    QString m_badge;
    bool m_selected;
    bool m_hover = false;
};

} // namespace pm
