#pragma once

#include "feedback/FeedbackForm.h"
#include "feedback/FeedbackPayload.h"
#include "feedback/FeedbackPoster.h"
#include "feedback/LogExcerpt.h"
#include "feedback/Screenshots.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QFileDialog;
class QMimeData;
class QNetworkAccessManager;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace pm {

class CategoryTile;
class DesktopOpener;
class DropZone;
class ErrorBox;
class MessageEditor;
class PMInlineToggle;
class PMText;
class PMTextField;
class SendButton;
class Thumbnail;

// What the page needs besides its own state. The network manager and the
// opener outlive the page: a report sent just before the page goes away
// still completes.
struct FeedbackEnvironment {
    // Read at each Send and each mail: the service's address and the support address.
    std::function<QString()> serviceAddress;
    std::function<QString()> supportAddress;
    QNetworkAccessManager* network = nullptr;
    DesktopOpener* opener = nullptr;
    LogSource logs;
    ReportInfo info;
    std::chrono::milliseconds timeout = FeedbackPoster::defaultTimeout;
};

// The settings window's feedback page: a categorised message with optional
// screenshots and, for a bug, the last hour's log lines, sent to the web
// service, with the mail program as the fallback after a failure. Built
// afresh each time its tab is selected; its state goes with it.
class FeedbackPage : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackPage(FeedbackEnvironment environment, QWidget* parent = nullptr);
    ~FeedbackPage() override;

    const FeedbackForm& form() const { return m_form; }

    void selectCategory(FeedbackCategory category);
    void setIncludeLogs(bool include);
    // The Send button: nothing unless canSend; the payload is taken now.
    void send();
    // The error box's button: the same report as a prepared mail.
    void sendByEmail();
    // "Send another".
    void resetForm();
    // The screenshots row's drop: true when at least one item was taken.
    bool handleDrop(const QMimeData& data);
    // The add button: a file dialog for PNG and JPEG files.
    void pickScreenshots();
    void addPickedFiles(const QStringList& paths);
    void removeAttachment(const QUuid& id);
    // Drops still loading.
    int pendingLoads() const { return m_pendingLoads; }

    // The note under the form, naming what a report carries.
    static QString sendNote();

    // For tests and the window.
    const std::vector<CategoryTile*>& categoryTiles() const { return m_tiles; }
    PMTextField* subjectField() const { return m_subject; }
    QPlainTextEdit* messageEdit() const;
    MessageEditor* messageEditor() const { return m_message; }
    PMText* messageTitleView() const { return m_messageTitle; }
    PMText* counter() const { return m_counter; }
    QWidget* diagnosticsSection() const { return m_diagnostics; }
    PMInlineToggle* logsToggle() const { return m_logsToggle; }
    PMTextField* emailField() const { return m_email; }
    ErrorBox* errorBox() const { return m_errorBox; }
    SendButton* sendButton() const { return m_send; }
    DropZone* addButton() const { return m_add; }
    QWidget* screenshotsRow() const { return m_row; }
    std::vector<Thumbnail*> thumbnails() const;
    QWidget* formView() const { return m_formView; }
    QWidget* thankYouView() const { return m_thanks; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QFileDialog* fileDialog() const;

signals:
    // After every change of the form's state.
    void formChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildThanks();
    QWidget* section(const QString& icon, const QString& title, QWidget* content, PMText** titleView = nullptr);
    void finishSending(const std::optional<PostFailure>& failure);
    void appendLoaded(const std::optional<LoadedScreenshot>& loaded);
    void rebuildThumbnails();
    void refresh();

    FeedbackEnvironment m_env;
    FeedbackForm m_form;
    int m_pendingLoads = 0;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_formView = nullptr;
    QWidget* m_thanks = nullptr;
    std::vector<CategoryTile*> m_tiles;
    PMTextField* m_subject = nullptr;
    PMText* m_messageTitle = nullptr;
    MessageEditor* m_message = nullptr;
    PMText* m_counter = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    DropZone* m_add = nullptr;
    QWidget* m_diagnostics = nullptr;
    PMInlineToggle* m_logsToggle = nullptr;
    PMTextField* m_email = nullptr;
    QWidget* m_errorWrap = nullptr;
    ErrorBox* m_errorBox = nullptr;
    SendButton* m_send = nullptr;
    QPointer<QFileDialog> m_dialog;
};

} // namespace pm
