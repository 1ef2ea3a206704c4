#pragma once

#include "settings/FramedTab.h"

#include <QAbstractButton>
#include <QWidget>

namespace pm {

class LoginItem;
class PMButton;
class PMInlineToggle;
class PMText;
class Preferences;
class UpdateController;
struct UpdateCheck;

// One screen choice of the general page: a pill, filled with the accent
// gradient while checked, on the field colour with a hairline otherwise.
class TargetPill final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TargetPill(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the general page's answer line says after a check for updates.
QString updateAnswerText(const UpdateCheck& check);

// The general page's content: launch at login, the sounds and the notch
// display, its screen, and "Check now". Every control but the login item is
// bound to its preference, whose readers act on it at their next use.
class GeneralPage final : public QWidget {
    Q_OBJECT
public:
    // `loginItem` and `updates` may be null: their controls then say so.
    GeneralPage(Preferences& preferences, LoginItem* loginItem, UpdateController* updates, QWidget* parent = nullptr);

    // The user switched launch at login to `enabled`: the login item is asked,
    // and the switch shows what the system then says; a failure is logged and
    // shown under the row.
    void setLaunchAtLogin(bool enabled);
    void checkForUpdates();

    PMInlineToggle* launchAtLoginSwitch() const { return m_launchAtLogin; }
    PMInlineToggle* soundSwitch() const { return m_sound; }
    PMInlineToggle* hudSwitch() const { return m_hud; }
    TargetPill* builtInPill() const { return m_builtIn; }
    TargetPill* activePill() const { return m_active; }
    PMButton* checkNowButton() const { return m_checkNow; }
    PMText* loginAnswer() const { return m_loginAnswer; }
    PMText* updateAnswer() const { return m_updateAnswer; }

private:
    LoginItem* m_loginItem;
    UpdateController* m_updates;
    PMInlineToggle* m_launchAtLogin;
    PMInlineToggle* m_sound;
    PMInlineToggle* m_hud;
    TargetPill* m_builtIn;
    TargetPill* m_active;
    PMButton* m_checkNow;
    PMText* m_loginAnswer;
    PMText* m_updateAnswer;
};

// The settings tab `general`: its page in the page frame.
class GeneralTab final : public FramedTab {
public:
    explicit GeneralTab(const WindowContext& context);
};

} // namespace pm
