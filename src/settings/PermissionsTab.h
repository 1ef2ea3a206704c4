#pragma once

#include "settings/FramedTab.h"

#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

namespace pm {

class DesktopOpener;
class MailComposer;
class PMButton;
class PMPermissionCard;
class PMText;
class PermissionManager;

// The newest crash report of `folder`: a regular file directly inside it,
// named as the crash handler names them ("crash-2026-12-17T08-00-00Z.log",
// or with "-2" before ".log" for a second one in the same second), after
// links are resolved. Nothing else is ever offered.
std::optional<QString> newestCrashReport(const QString& folder);

// The permissions page's content: a card for each of the microphone, speech
// recognition and event posting, read again every second while the page is
// on screen, and the crash report handed to the mail program.
class PermissionsTabContent final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PermissionManager& permissions;
        MailComposer* mail = nullptr; // null: the folder opens instead
        DesktopOpener* opener = nullptr;
        QString supportAddress;
        QString crashesFolder;
    };
    explicit PermissionsTabContent(Services services, QWidget* parent = nullptr);
    ~PermissionsTabContent() override;

    void sendCrashLog();
    bool isPolling() const;

    PMPermissionCard* microphoneCard() const { return m_cards[0]; }
    PMPermissionCard* speechCard() const { return m_cards[1]; }
    PMPermissionCard* accessibilityCard() const { return m_cards[2]; }
    PMButton* sendCrashLogButton() const { return m_send; }
    PMText* crashAnswer() const { return m_crashAnswer; }
    QWidget* accessibilityNote() const { return m_note; }
    PMText* accessibilityNoteText() const { return m_noteText; }
    // Which way keys go on this session, under the cards.
    PMText* keysWay() const { return m_keysWay; }

signals:
    // The crash report was handed over, or the fallback shown (for tests).
    void crashLogHandled();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showStatuses();
    void openCrashesFolder(const QString& why);

    Services m_services;
    PMPermissionCard* m_cards[3];
    QString m_subtitles[3]; // what each card says it is for
    PMButton* m_send;
    PMText* m_crashAnswer;
    QWidget* m_note;
    PMText* m_noteText;
    PMText* m_keysWay;
    QTimer* m_timer;
};

// The settings tab `permissions`: its page in the page frame.
class PermissionsTab final : public FramedTab {
public:
    explicit PermissionsTab(const WindowContext& context);
};

} // namespace pm
