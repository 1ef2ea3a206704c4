/*
 * Builds the permissions settings page and hands the newest crash report to the mail program. The
 * page keeps no permission status of its own: the card buttons, the timer and the show event all
 * call PermissionManager, whose changed signal leads to showStatuses, which rewrites cards, key
 * hint and note from fresh reads. The crash report takes a separate path: newestCrashReport picks
 * a file, sendCrashLog attaches it to a draft, and openCrashesFolder takes over when there is no
 * mail program or composing fails. The services are borrowed, so they have to outlive the page.
 */
#include "settings/PermissionsTab.h"

#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "base/AppLog.h"
#include "base/Paths.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMCard.h"
#include "design/PMPermissionCard.h"
#include "design/PMSectionHeader.h"
#include "design/PMText.h"
#include "design/SymbolView.h"
#include "design/Theme.h"
#include "platform/DesktopServices.h"
#include "platform/HostWords.h"
#include "platform/MailComposer.h"
#include "settings/PageSections.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace pm {

namespace {

// What the card's button does, said on it. Where a refusal is our own stored
// answer no settings page can undo it, so the button asks again; where
// something is missing (a microphone, the model), it looks again.
QString ctaLabel(PermissionStatus status, bool asksAgainAfterRefusal, bool missing = false)
{
    // This test has to come first, because restricted on its own selects "Open Settings" below.
    if (status == PermissionStatus::restricted && missing)
        return QStringLiteral("Check again");
    // A denied status gives "Grant" when the host asks again after a refusal and "Open Settings"
    // when it does not; restricted gives "Open Settings" either way. Every other status falls
    // through to "Grant".
    const bool opensSettings
        = status == PermissionStatus::restricted || (status == PermissionStatus::denied && !asksAgainAfterRefusal);
    return opensSettings ? QStringLiteral("Open Settings") : QStringLiteral("Grant");
}

// The card's button: asks, or where something is missing looks again.
std::function<void()> askOrLookAgain(PermissionManager& pm, PermissionKind kind)
{
    // The reason is read at the click, not when the card is built, so the button follows whatever
    // is missing at that moment. Any kind but the microphone goes to the speech request, so pass
    // only those two. The callbacks are empty because the page learns the outcome through the
    // changed signal. The manager is held by reference and must outlive the button.
    return [&pm, kind] {
        if (!pm.unavailableReason(kind).isEmpty())
            pm.refresh();
        else if (kind == PermissionKind::microphone)
            pm.requestMicrophone([](bool) {});
        else
            pm.requestSpeech([](bool) {});
    };
}

} // namespace

// Lists the folder once, keeps the entries that pass both the name test and the location test, and
// returns the resolved path of the greatest by time stamp, then suffix. A folder that does not
// exist and a folder without reports both give nullopt.
std::optional<QString> newestCrashReport(const QString& folder)
{
    // Every field of the stamp has a fixed width and runs from year to second, so comparing stamps
    // as text orders them by time. At most nine suffix digits are taken, so the number always fits
    // an int (999999999 is below 2147483647).
    static const QRegularExpression name(
        QStringLiteral("^crash-(\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}Z)(?:-(\\d{1,9}))?\\.log$"));
    // The folder is resolved too, since the targets below are compared with it as canonical paths;
    // a folder reached through a link would otherwise match none of its own files. The result is
    // empty when the folder does not exist.
    const QString home = QFileInfo(folder).canonicalFilePath();
    if (home.isEmpty())
        return std::nullopt;
    struct Report {
        QString stamp;
        int suffix;
        QString path;
    };
    std::vector<Report> reports;
    const QFileInfoList entries = QDir(home).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = name.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        // A link is judged by its target: one leading out of the folder, or into a subfolder, has
        // another parent path and is skipped. A dangling link resolves to an empty path, which is
        // not a file.
        const QFileInfo target(entry.canonicalFilePath());
        if (!target.isFile() || target.absolutePath() != home)
            continue;
        // Without a suffix the second capture is empty and toInt gives 0, so the first report of a
        // second sorts before its "-2" sibling.
        reports.push_back({match.captured(1), match.captured(2).toInt(), target.absoluteFilePath()});
    }
    if (reports.empty())
        return std::nullopt;
    // The suffix is compared as a number, so 10 beats 9, which text order would reverse. For
    // example ("2026-12-17T08-00-00Z", 2) beats the same stamp with 0, and any report stamped
    // 08-00-01 beats both.
    const auto newest = std::max_element(reports.begin(), reports.end(),
        [](const Report& a, const Report& b) { return std::tie(a.stamp, a.suffix) < std::tie(b.stamp, b.suffix); });
    return newest->path;
}

// Builds the whole page once; afterwards only texts, colours and visibility change. m_note has to
// be initialised before m_noteText, which takes it as its parent.
PermissionsTabContent::PermissionsTabContent(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_send(new PMButton(ButtonStyle::secondary, QStringLiteral("Send crash log"), this))
    , m_crashAnswer(makeAnswerLine(this))
    , m_note(new QWidget(this))
    , m_noteText(new PMText(hostWord(HostWord::accessibilityHelp), fonts::font(11), PMTheme::textTertiary, m_note))
    , m_keysWay(new PMText(QString(), fonts::font(11), PMTheme::textTertiary, this))
    , m_timer(new QTimer(this))
{
    PermissionManager& pm = m_services.permissions;
    const bool asksAgain = pm.host().asksAgainAfterRefusal();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageColumn(720, false, this);
    layout->addWidget(page);
    QVBoxLayout* column = page->column();

    column->addWidget(new PMSectionHeader(QStringLiteral("checkmark.shield"), QStringLiteral("Required access")));
    auto* cards = new QVBoxLayout;
    cards->setSpacing(10);
    // The labels passed here do not yet consider what is missing; showStatuses at the end of the
    // constructor sets them again with that taken into account. The order of the cards,
    // microphone, speech, accessibility, is the order showStatuses and the header's accessors
    // index by.
    m_cards[0] = new PMPermissionCard(QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
        QStringLiteral("Captures your voice. Processed on-device by %1.").arg(hostWord(HostWord::speechEngine)), false,
        ctaLabel(pm.microphone(), asksAgain), QStringLiteral("checkmark.shield.fill"),
        askOrLookAgain(pm, PermissionKind::microphone), this);
    m_cards[1] = new PMPermissionCard(QStringLiteral("waveform"), QStringLiteral("Speech Recognition"),
        QStringLiteral("Converts audio to text on this computer; nothing is sent anywhere."), false,
        ctaLabel(pm.speech(), asksAgain), QStringLiteral("checkmark.shield.fill"),
        askOrLookAgain(pm, PermissionKind::speech), this);
    m_cards[2] = new PMPermissionCard(
        QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
        QStringLiteral("Lets Parlomatic press the keyboard shortcuts you bind. Does not read what's on screen."), false,
        ctaLabel(pm.postEvent(), asksAgain), QStringLiteral("checkmark.shield.fill"),
        [&pm] { pm.requestAccessibility(); }, this);
    for (PMPermissionCard* card : m_cards)
        cards->addWidget(card);
    m_keysWay->setWrap(true);
    cards->addWidget(m_keysWay);
    column->addLayout(cards);

    auto* line = new QWidget(this);
    auto* lineLayout = new QVBoxLayout(line);
    lineLayout->setContentsMargins(0, 4, 0, 4);
    lineLayout->addWidget(makeHairline(PMTheme::hairline, 0, line));
    column->addWidget(line);

    column->addWidget(new PMSectionHeader(QStringLiteral("lifepreserver"), QStringLiteral("Trouble?")));
    auto* trouble = new PMCard(14, this);
    QVBoxLayout* troubleColumn = trouble->contentLayout();
    troubleColumn->setSpacing(10);
    auto* crashRow = new QHBoxLayout;
    crashRow->setSpacing(8);
    crashRow->addWidget(new SymbolView(QStringLiteral("envelope.badge"), 12, QFont::Normal, PMTheme::accent, trouble));
    crashRow->addWidget(new PMText(QStringLiteral("Send the latest crash log if Parlomatic is misbehaving."),
                            fonts::font(12), PMTheme::textSecondary, trouble),
        1);
    m_send->setSymbol(QStringLiteral("paperplane.fill"));
    m_send->setSymbolFont(10, QFont::Bold);
    crashRow->addWidget(m_send, 0, Qt::AlignVCenter);
    connect(m_send, &QAbstractButton::clicked, this, &PermissionsTabContent::sendCrashLog);
    troubleColumn->addLayout(crashRow);
    troubleColumn->addWidget(m_crashAnswer);

    auto* noteColumn = new QVBoxLayout(m_note);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(10);
    noteColumn->addWidget(makeHairline(palette::withAlpha(PMTheme::hairline, 0.4), 0, m_note));
    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(8);
    noteRow->addWidget(
        new SymbolView(QStringLiteral("info.circle"), 11, QFont::Normal, PMTheme::yellow, m_note), 0, Qt::AlignTop);
    m_noteText->setWrap(true);
    noteRow->addWidget(m_noteText, 1);
    noteColumn->addLayout(noteRow);
    // The note was created under the page and now moves into the card. Changing the parent hides a
    // widget, so its visibility is settled by showStatuses below.
    m_note->setParent(trouble);
    troubleColumn->addWidget(m_note);
    column->addWidget(trouble);

    // Only the interval is set here; the timer starts in showEvent, so a page that has been built
    // but not shown does not poll.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, &pm, &PermissionManager::refresh);
    connect(&pm, &PermissionManager::changed, this, &PermissionsTabContent::showStatuses);
    // The first pass fills the cards before any signal arrives, and it has to follow the creation
    // of every widget it writes to.
    showStatuses();
}

PermissionsTabContent::~PermissionsTabContent() = default;

bool PermissionsTabContent::isPolling() const { return m_timer->isActive(); }

// Refreshes at once rather than waiting a second for the first tick, then asks for the
// permissions. This happens at each show event, not just the first.
void PermissionsTabContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PermissionManager& pm = m_services.permissions;
    pm.refresh();
    pm.requestAll([] {});
    // Calling start on a running timer would restart its current second.
    if (!m_timer->isActive())
        m_timer->start();
}

// Stops the polling while the page is off screen; the next show event refreshes and starts it
// again.
void PermissionsTabContent::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

// Safe to repeat at any time, because everything is derived from the manager's present answers and
// nothing from the previous pass except the remembered subtitles.
void PermissionsTabContent::showStatuses()
{
    PermissionManager& pm = m_services.permissions;
    const bool asksAgain = pm.host().asksAgainAfterRefusal();
    const PermissionStatus statuses[3] = {pm.microphone(), pm.speech(), pm.postEvent()};
    const PermissionKind kinds[3] = {PermissionKind::microphone, PermissionKind::speech, PermissionKind::accessibility};
    for (int i = 0; i < 3; ++i) {
        // An empty reason means nothing is missing. A non-empty one changes the button label,
        // replaces the subtitle and turns it yellow; once it is empty again the original subtitle
        // and colour return. The original is remembered on the first pass, before a reason can
        // overwrite it.
        const QString missing = pm.unavailableReason(kinds[i]);
        m_cards[i]->setGranted(statuses[i] == PermissionStatus::granted);
        m_cards[i]->ctaButton()->setText(ctaLabel(statuses[i], asksAgain, !missing.isEmpty()));
        // What is missing stands where the card says what it is for.
        if (m_subtitles[i].isEmpty())
            m_subtitles[i] = m_cards[i]->subtitleView()->text();
        m_cards[i]->subtitleView()->setText(missing.isEmpty() ? m_subtitles[i] : missing);
        m_cards[i]->subtitleView()->setColor(missing.isEmpty() ? PMTheme::textSecondary : PMTheme::yellow);
    }
    const bool keysWork = pm.postEvent() == PermissionStatus::granted;
    const QString way = pm.host().postEventsWay();
    // The line needs both working keys and a named way; otherwise it is emptied and hidden, so it
    // takes no room under the cards.
    m_keysWay->setText(keysWork && !way.isEmpty() ? QStringLiteral("Keys go through %1.").arg(way) : QString());
    m_keysWay->setVisible(keysWork && !way.isEmpty());
    const QString help = pm.host().postEventsHelp();
    m_noteText->setText(help.isEmpty() ? hostWord(HostWord::accessibilityHelp) : help);
    // The note and the line about keys never show together: the note explains how to get access,
    // the line describes access already granted.
    m_note->setVisible(!keysWork);
}

// Looks for the report at every click, so one written while the page is open is found. Each path
// that runs to its end emits crashLogHandled once, either here or in openCrashesFolder.
void PermissionsTabContent::sendCrashLog()
{
    const std::optional<QString> report = newestCrashReport(m_services.crashesFolder);
    if (!report) {
        showAnswer(m_crashAnswer, QStringLiteral("There is no crash report to send."), PMTheme::textSecondary);
        emit crashLogHandled();
        return;
    }
    if (!m_services.mail || !m_services.mail->isAvailable()) {
        openCrashesFolder(QStringLiteral("No mail program was found"));
        return;
    }
    MailDraft draft;
    draft.recipients = {m_services.supportAddress};
    draft.subject = QStringLiteral("Parlomatic crash log");
    draft.attachments = {*report};
    // A success means the message was handed to the mail program, not that it was sent, and the
    // answer says no more than that. On failure the error is logged and becomes the opening of the
    // fallback's sentence.
    m_services.mail->compose(std::move(draft)).then(this, [this](const Status& status) {
        if (status) {
            showAnswer(m_crashAnswer, QStringLiteral("The crash report is in a new message in your mail program."),
                PMTheme::textSecondary);
            emit crashLogHandled();
            return;
        }
        appLog::coordinator().error("Crash log mail failed: %1", {pub(status.error())});
        openCrashesFolder(status.error());
    });
}

// Here `why` is the start of a sentence and takes no full stop: "No mail program was found"
// becomes "No mail program was found, so the crashes folder opens instead: ...".
void PermissionsTabContent::openCrashesFolder(const QString& why)
{
    const QString folder = QFileInfo(m_services.crashesFolder).absoluteFilePath();
    // One arg call fills all three places in a single pass, so a "%2" inside the error or the
    // folder's name stays as it is.
    const QString told = QStringLiteral("%1, so the crashes folder opens instead: attach the newest file of %2 to a "
                                        "mail to %3.")
                             .arg(why, folder, m_services.supportAddress);
    showAnswer(m_crashAnswer, told, PMTheme::yellow);
    DesktopOpener* opener = m_services.opener;
    if (!opener) {
        emit crashLogHandled();
        return;
    }
    // Opening runs on a worker thread so that a slow desktop service does not freeze the page. The
    // worker captures the opener and the path but not the page, so the opener must live until the
    // call returns. The continuation is tied to the page: it runs on the page's thread and is
    // dropped if the page is gone. A failure is appended to the advice, which stays readable.
    QtConcurrent::run([opener, folder] { return opener->openPath(folder); }).then(this, [this, told](const Status& s) {
        if (!s)
            showAnswer(m_crashAnswer, told + QLatin1Char(' ') + s.error(), PMTheme::yellow);
        emit crashLogHandled();
    });
}

// The frame gets a function that builds the content from the window's context. The support address
// is read when that function runs, so a page already built keeps the address it started with.
PermissionsTab::PermissionsTab(const WindowContext& context)
    : FramedTab(PMSettingsTab::permissions, context, [](const WindowContext& c) -> QWidget* {
        return new PermissionsTabContent(
            {c.permissions, c.mail, c.opener, catalog::supportEmail.read(c.preferences), Paths::crashesFolder()});
    })
{
}

} // namespace pm
