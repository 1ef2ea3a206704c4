/*
 * Carries the theme's colours over to controls that Qt draws, as a palette and a style sheet, and
 * brings minimised windows back. Menus get both the sheet and a palette, scroll bars only the
 * sheet and dialogs only the palette. Both are built anew on each call and set on the widget, so a
 * changed colour needs another call. The minimise part stands apart: an event filter that lives as
 * long as its window.
 */
#include "design/Chrome.h"

#include "design/Theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>

namespace pm::chrome {

namespace {

QString css(const QColor& c)
{
    // The short form has no alpha, so it serves opaque colours only. An alpha of 128 is written as
    // the fraction 0.50.
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1, %2, %3, %4)")
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue())
                                  .arg(QString::number(c.alphaF(), 'f', 2));
}

} // namespace

QPalette palette()
{
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Active and inactive windows look the same. Only the text roles and the highlight differ
        // when disabled.
        const bool off = group == QPalette::Disabled;
        const QColor text = off ? PMTheme::textTertiary : PMTheme::textPrimary;
        p.setColor(group, QPalette::Window, PMTheme::windowBackground);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, PMTheme::field);
        p.setColor(group, QPalette::AlternateBase, PMTheme::panel);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, PMTheme::textTertiary);
        p.setColor(group, QPalette::Button, PMTheme::raised);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, off ? PMTheme::raised : pm::palette::withAlpha(PMTheme::accent, 0.55));
        p.setColor(group, QPalette::HighlightedText, PMTheme::textPrimary);
        p.setColor(group, QPalette::ToolTipBase, PMTheme::raised);
        p.setColor(group, QPalette::ToolTipText, PMTheme::textPrimary);
        p.setColor(group, QPalette::Link, PMTheme::accent);
        p.setColor(group, QPalette::LinkVisited, PMTheme::accent);
        p.setColor(group, QPalette::Light, PMTheme::raised);
        p.setColor(group, QPalette::Midlight, PMTheme::card);
        p.setColor(group, QPalette::Mid, PMTheme::hairline);
        p.setColor(group, QPalette::Dark, PMTheme::field);
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

QString styleSheet()
{
    // The numbers follow the order of the arguments below: %1 raised, %2 primary text, %3
    // hairline, %4 soft accent, %5 tertiary text, %6 accent. One number may stand in several
    // rules, so moving an argument recolours all of them. A single arg() call fills them in one
    // pass. The checked indicator is a 12 px box with a 6 px radius, which makes a round dot.
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                          "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
                          "QScrollBar::handle { background: %3; border-radius: 3px; }"
                          "QScrollBar::handle:vertical { min-height: 24px; }"
                          "QScrollBar::handle:horizontal { min-width: 24px; }"
                          "QScrollBar::handle:hover { background: %5; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
                          "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px;"
                          " menu-scrollable: 1; }"
                          "QMenu::item { padding: 4px 16px 4px 26px; border-radius: 4px; }"
                          "QMenu::item:selected { background: %4; }"
                          "QMenu::item:disabled { color: %5; }"
                          "QMenu::indicator { width: 12px; height: 12px; left: 8px; }"
                          "QMenu::indicator:checked { image: none; background: %6; border-radius: 6px; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }")
        .arg(css(PMTheme::raised), css(PMTheme::textPrimary), css(PMTheme::hairline), css(PMTheme::accentSoft),
            css(PMTheme::textTertiary), css(PMTheme::accent));
}

void styleScrollBars(QAbstractScrollArea* area)
{
    const QString rules = styleSheet();
    // Set on the bars and not on the area, because a style sheet passes down to all children of
    // its widget.
    area->verticalScrollBar()->setStyleSheet(rules);
    area->horizontalScrollBar()->setStyleSheet(rules);
}

void styleMenu(QMenu* menu)
{
    menu->setStyleSheet(styleSheet());
    QPalette p = palette();
    // setColor() without a group changes all three groups, so a disabled highlight becomes the
    // soft accent as well. Window and Base match the menu background in the sheet.
    p.setColor(QPalette::Window, PMTheme::raised);
    p.setColor(QPalette::Base, PMTheme::raised);
    p.setColor(QPalette::Highlight, PMTheme::accentSoft);
    menu->setPalette(p);
}

void styleDialog(QWidget* dialog) { dialog->setPalette(palette()); }

namespace {

// Watches one window for being minimised. The window is its parent and deletes it, so the raw
// pointer stays valid while the guard is in use.
class MinimiseGuard final : public QObject {
public:
    MinimiseGuard(QWidget* window, std::function<void()> restored)
        : QObject(window)
        , m_window(window)
        , m_restored(std::move(restored))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The queued call has the guard as its context and is dropped if the guard is destroyed
        // first.
        if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized())
            // After the state change is through: changing it inside is undone.
            QMetaObject::invokeMethod(
                this, [this] { restore(); }, Qt::QueuedConnection);
        // The event is passed on, so the window still handles its own state change.
        return QObject::eventFilter(watched, event);
    }

private:
    void restore()
    {
        // By the time the queued call runs the window may be back already, for instance through an
        // earlier queued call.
        if (!m_window->isMinimized())
            return;
        // The callback replaces the steps below entirely, so it has to bring the window back
        // itself.
        if (m_restored) {
            m_restored();
            return;
        }
        // Clears just the minimised flag, so a maximised window comes back maximised.
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

    QWidget* m_window;
    std::function<void()> m_restored;
};

} // namespace

void restoreWhenMinimised(QWidget* window, std::function<void()> restored)
{
    // Not a leak: the guard belongs to the window, which must not be null.
    new MinimiseGuard(window, std::move(restored));
}

} // namespace pm::chrome
