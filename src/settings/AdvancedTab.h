#pragma once

#include "base/HotKey.h"
#include "settings/FramedTab.h"

#include <QWidget>

#include <optional>

class QSlider;

namespace pm {

class GlobalPauseShortcut;
class PMInlineToggle;
class PMSettingsRow;
class PMText;
class Preferences;

// The hold-off row's subtitle for a stored value `ms`: a sentence by range
// (off, snappy, neutral, patient), then the suggestion.
QString holdOffCaption(qint64 ms);

// Records the global pause shortcut: click it, then press the combination.
// While it records it holds the keyboard, so the combination reaches it even
// when another program grabbed it. Escape stops without a change; the cross
// at its trailing end clears the shortcut. What it records is stored at once
// under the shortcut's preference, which the global shortcut registers anew.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorder(Preferences& preferences, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    std::optional<HotKey> shortcut() const;
    bool isRecording() const { return m_recording; }
    void startRecording();
    void stopRecording();
    void clear();
    QString displayedText() const;
    QRect clearButtonRect() const;

    QSize sizeHint() const override { return {168, 26}; }

signals:
    // Every change the user made here: the new shortcut or none.
    void shortcutChanged(std::optional<pm::HotKey> shortcut);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showAccessibly();
    void refresh();

    Preferences& m_preferences;
    bool m_recording = false;
    QString m_hint;
};

// The advanced page's content: the hold-off, the global pause shortcut, the
// menu-bar icon, the automatic pause and live captions. The controls are bound
// to their preferences; showing the page writes none of them.
class AdvancedPage final : public QWidget {
    Q_OBJECT
public:
    // `globalPause` may be null (no global shortcuts in this session).
    AdvancedPage(Preferences& preferences, GlobalPauseShortcut* globalPause, QWidget* parent = nullptr);

    // A change reported by the recorder.
    void shortcutChanged(std::optional<HotKey> shortcut);
    bool hasGlobalPauseShortcut() const { return m_hasShortcut; }

    QSlider* holdOffSlider() const { return m_slider; }
    PMText* holdOffValue() const { return m_value; }
    PMSettingsRow* holdOffRow() const { return m_holdOffRow; }
    ShortcutRecorder* recorder() const { return m_recorder; }
    PMText* shortcutAnswer() const { return m_shortcutAnswer; }
    PMSettingsRow* hideMenuBarRow() const { return m_hideRow; }
    PMInlineToggle* hideMenuBarSwitch() const { return m_hide; }
    PMInlineToggle* autoPauseSwitch() const { return m_autoPause; }
    PMInlineToggle* liveCaptionsSwitch() const { return m_captions; }

private:
    void showHoldOff();
    void showShortcutState();
    void showRegistration();

    Preferences& m_preferences;
    GlobalPauseShortcut* m_globalPause;
    bool m_hasShortcut;
    QSlider* m_slider;
    PMText* m_value;
    PMSettingsRow* m_holdOffRow;
    ShortcutRecorder* m_recorder;
    PMText* m_shortcutAnswer;
    PMSettingsRow* m_hideRow;
    PMInlineToggle* m_hide;
    PMInlineToggle* m_autoPause;
    PMInlineToggle* m_captions;
};

// The settings tab `advanced`: its page in the page frame.
class AdvancedTab final : public FramedTab {
public:
    explicit AdvancedTab(const WindowContext& context);
};

} // namespace pm
