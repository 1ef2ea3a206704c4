#pragma once

#include "core/EngineTypes.h"

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace pm {

// The tray item: an icon that follows the speech state and a small menu,
//   Mute / Unmute        (listening on / off)
//   ---
//   Settings…            Ctrl+,
//   ---
//   Quit Parlomatic      Ctrl+Q
// It only shows and asks; the application delegate connects what the items do.
class StatusMenu final : public QObject {
    Q_OBJECT
public:
    explicit StatusMenu(QObject* parent = nullptr);
    ~StatusMenu() override;

    void setListening(bool listening);
    void setState(const SpeechState& state);
    // The tooltip's line, the coordinator's short text for the state.
    void setStatusText(const QString& text);
    // Puts the icon into the desktop's tray.
    void show();

    // The symbol the icon draws for a state.
    static QString symbolFor(const SpeechState& state);
    QString currentSymbol() const { return m_symbol; }

    QMenu& menu() { return *m_menu; }
    QSystemTrayIcon& trayIcon() { return *m_tray; }
    QAction& toggleAction() { return *m_toggle; }
    QAction& settingsAction() { return *m_settings; }
    QAction& quitAction() { return *m_quit; }

signals:
    void toggleListeningRequested();
    void settingsRequested();
    void quitRequested();

private:
    void updateIcon();

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray;
    QAction* m_toggle;
    QAction* m_settings;
    QAction* m_quit;
    QString m_symbol;
};

} // namespace pm
