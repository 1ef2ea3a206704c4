#include "shell/StatusMenu.h"

#include "design/Chrome.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace pm {

namespace {

// The disc a state's symbol sits on, and the symbol's colour on it: seen on a
// dark panel as on a light one.
std::pair<QColor, QColor> trayColors(const QString& symbol)
{
    if (symbol.startsWith(QLatin1String("exclamationmark")))
        return {Theme::red, Qt::white};
    if (symbol.startsWith(QLatin1String("waveform.")))
        return {Theme::amber, Theme::background}; // paused, muted or held back
    return {Theme::indigo, Qt::white};
}

QIcon trayIconFor(const QString& symbol)
{
    // Listening, the tray shows the application's own icon; the other states
    // their symbols.
    if (symbol == QLatin1String("waveform") && !QGuiApplication::windowIcon().isNull())
        return QGuiApplication::windowIcon();
    // Tray hosts ask for sizes from 16 to 48 pixels; draw each rather than scale.
    const auto [disc, glyph] = trayColors(symbol);
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
        const qreal inset = side * 0.2;
        symbols::paint(
            p, symbol, QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side * 0.45, QFont::DemiBold, glyph);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

StatusMenu::StatusMenu(QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(new QSystemTrayIcon(this))
{
    m_toggle = m_menu->addAction(QStringLiteral("Unmute"));
    m_menu->addSeparator();
    m_settings = m_menu->addAction(QStringLiteral("Settings…"));
    m_settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QStringLiteral("Quit Parlomatic"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // the platform theme may bind none

    connect(m_toggle, &QAction::triggered, this, &StatusMenu::toggleListeningRequested);
    connect(m_settings, &QAction::triggered, this, &StatusMenu::settingsRequested);
    connect(m_quit, &QAction::triggered, this, &StatusMenu::quitRequested);

    chrome::styleMenu(m_menu.get());
    m_tray->setContextMenu(m_menu.get());
    // A menu-style item: the left click opens the menu too, where the
    // right click already does.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    setState(SpeechState::idle());
}

StatusMenu::~StatusMenu() { m_tray->setContextMenu(nullptr); }

void StatusMenu::setListening(bool listening)
{
    m_toggle->setText(listening ? QStringLiteral("Mute") : QStringLiteral("Unmute"));
}

void StatusMenu::setState(const SpeechState& state)
{
    const QString symbol = symbolFor(state);
    if (symbol != m_symbol) {
        m_symbol = symbol;
        m_tray->setIcon(trayIconFor(m_symbol));
    }
}

void StatusMenu::setStatusText(const QString& text) { m_tray->setToolTip(QStringLiteral("Parlomatic: %1").arg(text)); }

void StatusMenu::show() { m_tray->show(); }

QString StatusMenu::symbolFor(const SpeechState& state)
{
    using namespace speech_states;
    if (const auto* paused = state.as<Paused>())
        return paused->reason == PauseReason::rateLimited ? QStringLiteral("waveform.badge.exclamationmark")
                                                          : QStringLiteral("waveform.slash");
    if (state.is<Starting>() || state.is<Listening>() || state.is<Restarting>())
        return QStringLiteral("waveform");
    if (state.is<Error>() || state.is<NeedsLocaleDownload>())
        return QStringLiteral("exclamationmark.triangle");
    return QStringLiteral("waveform.slash"); // idle
}

} // namespace pm
