/*
 * Builds the feedback page and carries a report from typing to sending. Widget signals write into
 * one form state, and a central refresh shows that state in the widgets again. Sending checks the
 * address, fixes the payload and posts it, and the callback records the outcome in the form. If
 * that fails, the error box also offers the way by mail. Dropped screenshots are loaded on worker
 * threads and picked ones directly; both go through the form's own limit check.
 */
#include "feedback/FeedbackPage.h"

#include "design/Chrome.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMCard.h"
#include "design/PMInlineToggle.h"
#include "design/PMSectionHeader.h"
#include "design/PMSettingsRow.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/Shapes.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "feedback/FeedbackEndpoint.h"
#include "feedback/FeedbackWidgets.h"
#include "feedback/MailDraft.h"
#include "platform/DesktopServices.h"
#include "platform/HostWords.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace pm {

namespace {

// Used for the request and for the mail alike. The diagnostics switch spells out the same 100 in
// its label and accessible name, so these have to change together.
constexpr int logLineCount = 100;

// A plain widget filled with one colour.
class Fill : public QWidget {
public:
    Fill(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// The thank-you view's green disc with its check mark.
class CheckDisc : public QWidget {
public:
    explicit CheckDisc(QWidget* parent) : QWidget(parent) { setFixedSize(84, 84); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::withAlpha(PMTheme::green, 0.15));
        p.drawEllipse(QRectF(rect()));
        symbols::paint(p, QStringLiteral("checkmark.circle.fill"), QRectF(rect()), 44, QFont::Normal, PMTheme::green);
    }
};

PMText* caption(const QString& text, QWidget* parent)
{
    auto* t = new PMText(text, fonts::font(11), PMTheme::textTertiary, parent);
    t->setWrap(true);
    return t;
}

} // namespace

FeedbackPage::FeedbackPage(FeedbackEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PMTheme::windowBackground);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chrome::styleScrollBars(m_scroll);
    // Created without a parent, since setWidget below hands it to the scroll area.
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(pal);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_formView = buildForm();
    m_thanks = buildThanks();
    // Both views stay in this column for the page's whole life; refresh shows one and hides the
    // other.
    stack->addWidget(m_formView);
    stack->addWidget(m_thanks);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    // Must come last: refresh uses widgets that both builders create. This first call also fills
    // the thumbnail row, which is still empty.
    refresh();
}

FeedbackPage::~FeedbackPage() = default;

QString FeedbackPage::sendNote()
{
    // The payload carries the machine's name too, so the note says so.
    return QStringLiteral("Sent securely. Includes app version + %1 version + computer name.")
        .arg(hostWord(HostWord::operatingSystem));
}

// Puts the content into a card below a header with icon and title. If titleView is given, it
// receives the header's text widget, so that the title can be changed later; the message section
// needs this because its title follows the category.
QWidget* FeedbackPage::section(const QString& icon, const QString& title, QWidget* content, PMText** titleView)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new PMSectionHeader(icon, title, nullptr, box);
    if (titleView)
        *titleView = header->titleView();
    layout->addWidget(header);
    auto* card = new PMCard(14, box);
    card->setContent(content);
    layout->addWidget(card);
    return box;
}

QWidget* FeedbackPage::buildForm()
{
    auto* outer = new QWidget;
    auto* outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(outer);
    // The form grows with the window up to this width. Beyond it the stretch takes the rest, so
    // that the form keeps to the leading edge.
    form->setMaximumWidth(720);
    outerRow->addWidget(form, 1);
    outerRow->addStretch(0);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(20);

    // 1. Category tiles.
    auto* tiles = new QWidget;
    auto* tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(8);
    for (const FeedbackCategory c : allFeedbackCategories) {
        auto* tile = new CategoryTile(tileSymbol(c), tileTitle(c), tiles);
        connect(tile, &QAbstractButton::clicked, this, [this, c] { selectCategory(c); });
        tileRow->addWidget(tile);
        // Kept in the order of allFeedbackCategories, because refresh pairs the two by index.
        m_tiles.push_back(tile);
    }
    tileRow->addStretch(1);
    column->addWidget(section(QStringLiteral("rectangle.3.group"), QStringLiteral("Category"), tiles));

    // 2. Subject.
    m_subject = new PMTextField(QStringLiteral("One-line summary"));
    m_subject->lineEdit()->setAccessibleName(QStringLiteral("Subject (optional)"));
    // Nothing that refresh shows depends on the subject, so the handler stores it and emits the
    // signal without a refresh. The reply address below is treated the same way.
    connect(m_subject, &PMTextField::textChanged, this, [this](const QString& text) {
        m_form.subject = text;
        emit formChanged();
    });
    column->addWidget(section(QStringLiteral("text.justify.left"), QStringLiteral("Subject (optional)"), m_subject));

    // 3. Message with its counter.
    auto* messageBox = new QWidget;
    auto* messageColumn = new QVBoxLayout(messageBox);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    messageColumn->setSpacing(6);
    m_message = new MessageEditor(messageBox);
    m_message->editor()->setAccessibleName(QStringLiteral("Message"));
    messageColumn->addWidget(m_message);
    m_counter
        = new PMText(QString(), fonts::font(10, QFont::Medium, FontDesign::rounded), PMTheme::textTertiary, messageBox);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    messageColumn->addWidget(m_counter);
    // The message decides the counter and the send button, so each edit runs a full refresh. That
    // does not write the text back into the editor, so the handler does not set itself off again.
    connect(m_message->editor(), &QPlainTextEdit::textChanged, this, [this] {
        m_form.message = m_message->editor()->toPlainText();
        refresh();
    });
    column->addWidget(section(
        QStringLiteral("text.alignleft"), pm::messageSectionTitle(m_form.category), messageBox, &m_messageTitle));

    // 4. Screenshots.
    auto* shots = new QWidget;
    auto* shotsColumn = new QVBoxLayout(shots);
    shotsColumn->setContentsMargins(0, 0, 0, 0);
    shotsColumn->setSpacing(8);
    m_row = new QWidget(shots);
    m_row->setAcceptDrops(true);
    // The row is a plain QWidget without drag handling of its own, so the page handles its drag
    // and drop events in eventFilter.
    m_row->installEventFilter(this);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_add = new DropZone(m_row);
    connect(m_add, &QAbstractButton::clicked, this, &FeedbackPage::pickScreenshots);
    shotsColumn->addWidget(m_row);
    shotsColumn->addWidget(caption(QStringLiteral("Up to %1 images. Drop or click to add. Auto-resized + compressed.")
                                       .arg(FeedbackForm::maxAttachments),
        shots));
    column->addWidget(
        section(QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("Screenshots (optional)"), shots));

    // 5. Diagnostics, for a bug only.
    m_logsToggle = new PMInlineToggle;
    m_logsToggle->setCheckable(true);
    // Set before toggled is connected. The slot runs refresh, which needs the error box and the
    // send button, and these are not built yet.
    m_logsToggle->setChecked(m_form.includeLogs);
    m_logsToggle->setAccessibleName(QStringLiteral("Include last 100 log lines"));
    connect(m_logsToggle, &QAbstractButton::toggled, this, &FeedbackPage::setIncludeLogs);
    auto* logsRow = new PMSettingsRow(QStringLiteral("Include last 100 log lines"),
        QStringLiteral(
            "Recent Parlomatic log output (recognition, matcher, action runner). Helps diagnose bugs without "
            "asking you to copy-paste."),
        m_logsToggle);
    // The subtitle takes two lines at the form's width; the row is centred on
    // its trailing switch and would otherwise keep the height of one.
    logsRow->subtitleView()->setMinimumHeight(2 * QFontMetrics(fonts::font(11)).lineSpacing());
    m_diagnostics = section(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Diagnostics"), logsRow);
    column->addWidget(m_diagnostics);

    // 6. Reply address, then the error box and the send row, 6 points below it.
    auto* tail = new QWidget;
    auto* tailColumn = new QVBoxLayout(tail);
    tailColumn->setContentsMargins(0, 0, 0, 0);
    tailColumn->setSpacing(0);
    auto* reply = new QWidget;
    auto* replyColumn = new QVBoxLayout(reply);
    replyColumn->setContentsMargins(0, 0, 0, 0);
    replyColumn->setSpacing(6);
    m_email = new PMTextField(QStringLiteral("you@example.com"), false, reply);
    m_email->lineEdit()->setAccessibleName(QStringLiteral("Reply email"));
    connect(m_email, &PMTextField::textChanged, this, [this](const QString& text) {
        m_form.email = text;
        emit formChanged();
    });
    replyColumn->addWidget(m_email);
    replyColumn->addWidget(
        caption(QStringLiteral("Optional, but lets us follow up. We'll never spam this address."), reply));
    tailColumn->addWidget(section(QStringLiteral("envelope"), QStringLiteral("Reply email"), reply));

    m_errorWrap = new QWidget(tail);
    auto* errorColumn = new QVBoxLayout(m_errorWrap);
    // The gap of 20 above the error box belongs to this wrapper, so it disappears with the box
    // when refresh hides the wrapper.
    errorColumn->setContentsMargins(0, 20, 0, 0);
    m_errorBox = new ErrorBox(m_errorWrap);
    connect(m_errorBox->mailButton(), &QAbstractButton::clicked, this, &FeedbackPage::sendByEmail);
    errorColumn->addWidget(m_errorBox);
    tailColumn->addWidget(m_errorWrap);
    tailColumn->addSpacing(6);

    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(6);
    sendRow->addWidget(new SymbolView(QStringLiteral("lock.fill"), 10, QFont::Normal, PMTheme::textTertiary, tail));
    sendRow->addWidget(new PMText(sendNote(), fonts::font(11), PMTheme::textTertiary, tail));
    sendRow->addStretch(1);
    m_send = new SendButton(tail);
    connect(m_send, &QAbstractButton::clicked, this, &FeedbackPage::send);
    sendRow->addWidget(m_send);
    tailColumn->addLayout(sendRow);
    column->addWidget(tail);
    // Room the form does not need stays below it, not between its sections.
    column->addStretch(1);
    return outer;
}

QWidget* FeedbackPage::buildThanks()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 60, 0, 60);
    column->setSpacing(18);
    column->addWidget(new CheckDisc(view), 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new PMText(QStringLiteral("Thanks — got it."), fonts::font(22, QFont::Bold, FontDesign::rounded),
        PMTheme::textPrimary, view);
    title->setAlignment(Qt::AlignCenter);
    texts->addWidget(title, 0, Qt::AlignHCenter);
    auto* note = new PMText(
        QStringLiteral("We read every message. If you left an email, expect a reply within a couple of days."),
        fonts::font(13), PMTheme::textSecondary, view);
    note->setWrap(true);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    note->setMaxTextWidth(380);
    note->setFixedWidth(380);
    texts->addWidget(note, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    auto* another = new PMButton(ButtonStyle::secondary, QStringLiteral("Send another"), view);
    // Resetting puts the send state back to idle, and the refresh that follows swaps this view for
    // the form.
    connect(another, &QAbstractButton::clicked, this, &FeedbackPage::resetForm);
    column->addWidget(another, 0, Qt::AlignHCenter);
    return view;
}

QPlainTextEdit* FeedbackPage::messageEdit() const { return m_message->editor(); }

QFileDialog* FeedbackPage::fileDialog() const { return m_dialog; }

std::vector<Thumbnail*> FeedbackPage::thumbnails() const
{
    std::vector<Thumbnail*> out;
    for (Thumbnail* t : m_row->findChildren<Thumbnail*>(QString(), Qt::FindDirectChildrenOnly))
        out.push_back(t);
    // Left-to-right order is taken from the widgets' positions, so it holds only once the row has
    // been laid out.
    std::sort(out.begin(), out.end(), [](Thumbnail* a, Thumbnail* b) { return a->x() < b->x(); });
    return out;
}

void FeedbackPage::selectCategory(FeedbackCategory category)
{
    m_form.category = category;
    refresh();
}

void FeedbackPage::setIncludeLogs(bool include)
{
    m_form.includeLogs = include;
    refresh();
}

void FeedbackPage::send()
{
    // Return reaches this method without passing through the button, so the button's disabled
    // state alone would not keep an unfinished message or a second request back.
    if (!m_form.canSend())
        return;
    m_form.errorMessage.reset();
    const QString address = m_env.serviceAddress ? m_env.serviceAddress() : QString();
    const auto endpoint = feedbackEndpoint(address);
    // A missing network object is reported in the same way as an unusable address. The send state
    // has not been changed yet, so the user can correct things and try again at once.
    if (!endpoint || !m_env.network) {
        const PostFailure refused{PostFailure::Kind::badAddress, 0,
            endpoint ? QStringLiteral("Sending is not available.") : endpoint.error()};
        m_form.errorMessage = errorText(refused, serviceHost(address));
        refresh();
        return;
    }
    // From here until finishSending, canSend is false, which keeps a second click or Return from
    // starting another request.
    m_form.sendState = SendState::sending;
    // Taken now: later edits do not reach the request.
    const QJsonObject payload
        = buildPayload(m_form, m_env.info, [this] { return recentLogs(logLineCount, m_env.logs); });
    refresh();
    // Captured by value for the callback, so an error names the host this request was meant for
    // even if the configured address changes while it runs.
    const QString host = serviceHost(address);
    FeedbackPoster(*m_env.network, m_env.timeout)
        .post(*endpoint, QJsonDocument(payload).toJson(QJsonDocument::Compact), this,
            [this, host](const std::optional<PostFailure>& failure) {
                // The text is stored first because finishSending refreshes the page, and that
                // refresh has to show it.
                if (failure)
                    m_form.errorMessage = errorText(*failure, host);
                finishSending(failure);
            });
}

void FeedbackPage::finishSending(const std::optional<PostFailure>& failure)
{
    // After a failure the form returns to idle with its text and screenshots kept, ready for
    // another try. After a success refresh shows the thank-you view.
    m_form.sendState = failure ? SendState::idle : SendState::sent;
    refresh();
}

void FeedbackPage::sendByEmail()
{
    // The log excerpt is read afresh here, under the form's rule: a bug report with the switch on.
    const QString logs = m_form.carriesLogs() ? recentLogs(logLineCount, m_env.logs) : QString();
    const QString address = m_env.supportAddress ? m_env.supportAddress() : QString();
    const auto url = fittedMailtoUrl(address, m_form, m_env.info, logs);
    if (!url)
        return;
    // The text to copy comes from a draft of its own and not from the fitted URL. It is built now,
    // so edits made while the mail program starts do not change it.
    const FeedbackMail mail = mailDraft(m_form, m_env.info, logs);
    // All three values go into a single arg call. With chained calls, a "%2" typed by the user
    // into the subject could be taken for a placeholder and replaced.
    const QString copy = QStringLiteral("To: %1\nSubject: %2\n\n%3").arg(address, mail.subject, mail.body);
    // Withdraws the offer of an earlier attempt before the outcome of this one is known.
    m_errorBox->offerCopy(QString(), QString());
    auto offerCopy = [this, address, copy](const QString& why) {
        m_errorBox->offerCopy(
            QStringLiteral("%1, so the message was not opened. Copy it and send it to %2 yourself.").arg(why, address),
            copy);
    };
    if (!m_env.opener) {
        offerCopy(QStringLiteral("No mail program can be opened here"));
        return;
    }
    // The opener may wait for the mail program, so it runs off the main
    // thread; when no program took the message the user is told.
    QtConcurrent::run([opener = m_env.opener, url = *url] {
        return opener->openUrl(url);
    }).then(this, [offerCopy](const Status& status) {
        if (!status)
            offerCopy(status.error());
    });
}

void FeedbackPage::resetForm()
{
    // The form keeps the reply address, the category and the diagnostics switch, so their widgets
    // are not cleared below.
    m_form.reset();
    // The form is already empty at this point. Unblocked, the message handler would run a refresh
    // halfway through, while the old thumbnails are still in the row; the one at the end covers
    // everything.
    const QSignalBlocker subject(m_subject);
    const QSignalBlocker message(m_message->editor());
    m_subject->setText(QString());
    m_message->editor()->setPlainText(QString());
    rebuildThumbnails();
    refresh();
}

bool FeedbackPage::handleDrop(const QMimeData& data)
{
    const int free = m_form.freeSlots();
    if (free < 1)
        return false;
    const auto items = droppedItems(data);
    int started = 0;
    // Refused items use up places too. With two free slots and three items of which the first is
    // refused, only the second is loaded and the third is not looked at.
    const auto taken = std::min<size_t>(static_cast<size_t>(free), items.size());
    for (size_t i = 0; i < taken; ++i) {
        const DroppedItem& item = items[i];
        if (item.kind == DroppedItem::Kind::refused)
            continue;
        // Loaded and encoded off the main thread; the watcher is the page's
        // child, so a load that ends after the page is gone touches nothing.
        auto* watcher = new QFutureWatcher<std::optional<LoadedScreenshot>>(this);
        // Connected before setFuture, so that a load which ends at once is still reported.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            --m_pendingLoads;
            appendLoaded(watcher->result());
            watcher->deleteLater();
        });
        // Raised here and lowered in the finished handler, both on the page's thread, so the count
        // needs no lock.
        ++m_pendingLoads;
        // The path or the image is captured by value, because the list of items ends with this
        // call while the load may still be running.
        if (item.kind == DroppedItem::Kind::localFile)
            watcher->setFuture(QtConcurrent::run([path = item.path] { return loadScreenshot(path); }));
        else
            watcher->setFuture(QtConcurrent::run([image = item.image] { return screenshotFromImage(image); }));
        ++started;
    }
    // True means that at least one load has started, not that a screenshot will be added: the load
    // may fail, or the slots may be filled by then.
    return started > 0;
}

void FeedbackPage::appendLoaded(const std::optional<LoadedScreenshot>& loaded)
{
    // Results arrive in the order in which the loads end, which need not be the order of the
    // dropped items. A failed load, or one that finds the form full, is left out without a
    // message.
    if (!loaded || !m_form.appendAttachment(loaded->preview, loaded->jpegData))
        return;
    rebuildThumbnails();
    refresh();
}

void FeedbackPage::pickScreenshots()
{
    // One dialog at a time: a further click while it is open does nothing.
    if (m_dialog)
        return;
    // Opened without a loop of its own: the page may go while it is open, and
    // the dialog, its child, goes with it.
    auto* dialog = new QFileDialog(this, QStringLiteral("Select screenshots to attach"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    chrome::styleDialog(dialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Both spellings of the endings are listed for systems where file names are matched by case.
    dialog->setNameFilters({QStringLiteral("Images (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)")});
    dialog->setWindowModality(Qt::WindowModal);
    // Cancelling the dialog does not emit filesSelected, so the form then stays as it was.
    connect(dialog, &QFileDialog::filesSelected, this, &FeedbackPage::addPickedFiles);
    m_dialog = dialog;
    dialog->open();
}

void FeedbackPage::addPickedFiles(const QStringList& paths)
{
    // The free slots after the dialog closed; a file that fails to load does
    // not let a later one take its place.
    const QStringList taken = paths.mid(0, std::max(0, m_form.freeSlots()));
    for (const QString& path : taken) {
        // Unlike dropped files, these are loaded one after another on the calling thread, so the
        // screenshots keep the order of the selection.
        const auto loaded = loadScreenshot(path);
        if (loaded)
            m_form.appendAttachment(loaded->preview, loaded->jpegData);
    }
    rebuildThumbnails();
    refresh();
}

void FeedbackPage::removeAttachment(const QUuid& id)
{
    m_form.removeAttachment(id);
    rebuildThumbnails();
    refresh();
}

void FeedbackPage::rebuildThumbnails()
{
    // Empties the row and builds it anew from the form's attachments, so thumbnails and
    // attachments cannot drift apart.
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        // The call may come from the removeRequested signal of one of these very thumbnails, so
        // they are left to the event loop instead of being deleted at once.
        if (auto* thumb = qobject_cast<Thumbnail*>(item->widget()))
            thumb->deleteLater();
        // Deleting a layout item does not delete its widget. The add button therefore survives and
        // is put back at the end of the row.
        delete item;
    }
    for (const Attachment& a : m_form.attachments) {
        auto* thumb = new Thumbnail(a.id, a.preview, m_row);
        connect(thumb, &Thumbnail::removeRequested, this, &FeedbackPage::removeAttachment);
        m_rowLayout->addWidget(thumb, 0, Qt::AlignVCenter);
        // The images stand 10 points apart; the button's room is part of that.
        m_rowLayout->addSpacing(10 - (thumb->width() - Thumbnail::imageRect().width()));
        // A child created under a parent that is already visible starts out hidden.
        thumb->show();
    }
    // The button is put back even when the limit is reached; the refresh that follows a rebuild
    // decides whether it shows.
    m_rowLayout->addWidget(m_add, 0, Qt::AlignBottom);
    m_rowLayout->addStretch(1);
}

void FeedbackPage::refresh()
{
    // The layout is empty only before the first rebuild, since each rebuild ends by adding the
    // button and a stretch.
    if (m_rowLayout->count() == 0)
        rebuildThumbnails();
    // While a request is running the form stays in view; only a finished one brings up the
    // thank-you view.
    const bool sent = m_form.sendState == SendState::sent;
    m_formView->setVisible(!sent);
    m_thanks->setVisible(sent);

    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const QSignalBlocker block(m_tiles[i]);
        // The check mark follows the form and not the click, so clicking the chosen tile again
        // leaves it chosen.
        m_tiles[i]->setChecked(allFeedbackCategories[i] == m_form.category);
    }
    // Written straight to the header's text widget, so the upper case has to be applied here.
    m_messageTitle->setText(pm::messageSectionTitle(m_form.category).toUpper());
    m_message->setPlaceholder(messagePlaceholder(m_form.category));
    m_counter->setText(QStringLiteral("%1 / %2").arg(m_form.messageCount()).arg(FeedbackForm::messageMax));
    // 2000 characters still show in the normal colour, 2001 in red.
    m_counter->setColor(m_form.messageTooLong() ? PMTheme::red : PMTheme::textTertiary);
    // Other categories hide the switch but keep its value, so it is as the user left it on
    // returning to a bug report. carriesLogs checks the category itself.
    m_diagnostics->setVisible(m_form.category == FeedbackCategory::bug);
    {
        // Without the block, a change here would call setIncludeLogs and start a second refresh
        // inside this one.
        const QSignalBlocker block(m_logsToggle);
        m_logsToggle->setChecked(m_form.includeLogs);
    }
    m_add->setVisible(m_form.freeSlots() > 0);
    m_add->setTargeted(m_form.isDraggingOver);
    // Has to be worked out before setText below replaces the shown text. A failed request scrolls
    // again even with the same wording, because the refresh at its start emptied the box. An
    // address refused twice in a row with the same text does not.
    const bool errorAppears = m_form.errorMessage.has_value() && m_errorBox->textView()->text() != *m_form.errorMessage;
    m_errorWrap->setVisible(m_form.errorMessage.has_value());
    m_errorBox->setText(m_form.errorMessage.value_or(QString()));
    // The error and its way out sit at the form's end, below the fold of a
    // settings window: scrolled into view once laid out.
    if (errorAppears) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The form may have been reset or sent again before this queued call runs, and
                // then there is no error left to show.
                if (!m_errorWrap->isVisible())
                    return;
                // The send row under it too, where both fit.
                m_scroll->ensureWidgetVisible(m_send, 0, 22);
                // Called second so that the error box wins where the view is too low for both.
                m_scroll->ensureWidgetVisible(m_errorWrap, 0, 0);
            },
            Qt::QueuedConnection);
    }
    const bool canSend = m_form.canSend();
    m_send->setSending(m_form.sendState == SendState::sending);
    m_send->setEnabled(canSend);
    m_send->setDisabledLook(!canSend);
    // Emitted on every refresh, even when no value has changed, so receivers should not take it as
    // proof of an edit.
    emit formChanged();
}

bool FeedbackPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_row)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // Only the kind of data is checked on entry. Whether the files can be used is settled by
        // handleDrop.
        if (e->mimeData()->hasUrls() || e->mimeData()->hasImage()) {
            e->acceptProposedAction();
            m_form.isDraggingOver = true;
            refresh();
        }
        return true;
    }
    case QEvent::DragMove:
        // Moves follow an accepted entry, so the data is not examined again.
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        m_form.isDraggingOver = false;
        refresh();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // A drop is not followed by a DragLeave event, so the highlight has to be cleared here as
        // well.
        m_form.isDraggingOver = false;
        // With no free slot, or with nothing but refused items, the drop is ignored and the source
        // learns that nothing was taken.
        if (handleDrop(*e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
        refresh();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void FeedbackPage::keyPressEvent(QKeyEvent* event)
{
    // Return is the page's default action: Send.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The page gets the key only if the focused widget left it unhandled; a QPlainTextEdit,
        // for one, uses Return for a new line. If the message cannot be sent, send does nothing,
        // yet the key still counts as handled.
        send();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pm
