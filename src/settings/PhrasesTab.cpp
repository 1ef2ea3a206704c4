/*
 * Builds the phrases page and keeps its list in step with the phrase store. A published list is
 * copied into m_phrases, filtered by the search text and shown either as rows or as one of two
 * empty states; typing in the search field goes through the same rebuildBody. Row switches,
 * deletions and editor saves write to the store and do not touch the list themselves, so what they
 * change on screen arrives with the next published list. A refused switch or deletion shows its
 * reason in the strip above the list, while a refused save goes back to the editor as its status.
 */
#include "settings/PhrasesTab.h"

#include "actions/ActionRunner.h"
#include "base/AppLog.h"
#include "core/PhraseStore.h"
#include "design/Chrome.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMEmptyState.h"
#include "design/PMNotSavedStrip.h"
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/SymbolView.h"
#include "design/Theme.h"
#include "platform/HostWords.h"
#include "settings/PhraseList.h"
#include "settings/PhraseRow.h"
#include "settings/SettingsPageFrame.h"
#include "speech/SpeechEngine.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pm {

namespace {

// The search field's well: field colour, hairline border, radius 8.
class SearchWell final : public QWidget {
public:
    explicit SearchWell(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        shapes::fillAndBorder(painter, rect(), 8, PMTheme::field, PMTheme::hairline, 1);
    }
};

// The rows' column, on the window background.
class RowsColumn final : public QWidget {
public:
    explicit RowsColumn(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PMTheme::windowBackground); }
};

} // namespace

// The search field, both buttons and the strip are created without a parent, and the body below
// gives each of them one. m_bodyLayout is built on m_body, so m_body has to stay declared before
// it in the class. The count of 0 stands only until the first list is published. m_summaries is
// taken once here and passed to each row made later.
PhrasesPage::PhrasesPage(const WindowContext& context, const SettingsParts& parts, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_parts(parts)
    , m_summaries(SummaryContext::current(parts.applications.get()))
    , m_frame(new SettingsPageFrame(QStringLiteral("Phrases"), phraseList::countLine(0), this))
    , m_search(new QLineEdit)
    , m_clear(new PMSymbolButton(
          QStringLiteral("xmark.circle.fill"), 11, QFont::Normal, PMTheme::textTertiary, QSize(14, 14)))
    , m_add(new PMButton(ButtonStyle::primary, QStringLiteral("Add phrase")))
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
    , m_notSaved(new PMNotSavedStrip)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    auto* well = new SearchWell(m_frame->header());
    auto* search = new QHBoxLayout(well);
    search->setContentsMargins(10, 6, 10, 6);
    search->setSpacing(8);
    search->addWidget(
        new SymbolView(QStringLiteral("magnifyingglass"), 11, QFont::Normal, PMTheme::textTertiary, well));
    m_search->setParent(well);
    m_search->setPlaceholderText(QStringLiteral("Search phrases"));
    m_search->setAccessibleName(QStringLiteral("Search phrases"));
    m_search->setFrame(false);
    m_search->setFont(fonts::font(12));
    m_search->setFixedWidth(180);
    QPalette field = m_search->palette();
    // With no base colour and no frame of its own, the field lets the rounded well behind it show
    // through.
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, PMTheme::textPrimary);
    field.setColor(QPalette::PlaceholderText, PMTheme::textTertiary);
    m_search->setPalette(field);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    search->addWidget(m_search);
    m_clear->setParent(well);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    search->addWidget(m_clear);
    // The field starts empty and textChanged reports only later changes, so the first state is set
    // by hand.
    m_clear->setVisible(false);
    m_frame->addHeaderAccessory(well);

    m_add->setParent(m_frame->header());
    m_add->setSymbol(QStringLiteral("plus"));
    m_add->setSymbolFont(11, QFont::Bold);
    m_add->setLabelFont(fonts::font(12.5, QFont::DemiBold));
    m_frame->addHeaderAccessory(m_add);

    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    // A change the store refused says so above the list, as the editor does,
    // until the next change is saved.
    m_notSaved->setParent(m_body);
    // The strip is the first item of the body's layout. Rows and empty states are appended after
    // it, which keeps it on top.
    m_bodyLayout->addWidget(m_notSaved);
    m_frame->setContent(m_body);

    // This fires for typed text and for text changed by code alike, so clearSearch needs no
    // rebuild of its own.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        rebuildBody();
    });
    connect(m_clear, &QAbstractButton::clicked, this, &PhrasesPage::clearSearch);
    connect(m_add, &QAbstractButton::clicked, this, &PhrasesPage::beginAdd);

    // The page's list is the store's, now and after every change it publishes.
    m_context.phrases.subscribe(this, [this](const QList<Phrase>& list) { onPublished(list); });
}

PhrasesPage::~PhrasesPage() = default;

QString PhrasesPage::search() const { return m_search->text(); }

QList<Phrase> PhrasesPage::filtered() const { return phraseList::filtered(m_phrases, search()); }

// Reads the layout rather than m_rows, because a hash has no order and the layout has the order on
// screen. The trailing stretch has no widget, so the cast gives null and it is skipped. While an
// empty state is shown there is no rows layout and the result is empty.
QList<PhraseRow*> PhrasesPage::rows() const
{
    QList<PhraseRow*> shown;
    if (!m_rowsLayout)
        return shown;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto* row = qobject_cast<PhraseRow*>(m_rowsLayout->itemAt(i)->widget()))
            shown.push_back(row);
    return shown;
}

void PhrasesPage::onPublished(const QList<Phrase>& phrases)
{
    m_phrases = phrases;
    // The count is of the whole list, not of the matches: with 12 phrases and a search that finds
    // 3, the line is made for 12.
    m_frame->setDescription(phraseList::countLine(m_phrases.size()));
    rebuildBody();
}

void PhrasesPage::rebuildBody()
{
    const QList<Phrase> shown = filtered();
    // The full list is tested before the matches. With no phrases at all, the user is asked to add
    // one even if there is text in the search field.
    if (m_phrases.isEmpty()) {
        showEmptyState(new PMEmptyState(QStringLiteral("waveform.badge.plus"),
            QStringLiteral("Your %1's new command line").arg(hostWord(HostWord::computer)),
            QStringLiteral("Add a phrase, bind it to a shortcut, app, URL, folder, or a multi-step macro. Speak the "
                           "phrase anywhere — it fires."),
            QStringLiteral("Add your first phrase"), QStringLiteral("plus"), [this] { beginAdd(); }));
    } else if (shown.isEmpty()) {
        showEmptyState(new PMEmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("No matches"),
            phraseList::noMatchMessage(search()), QStringLiteral("Clear search"), {}, [this] { clearSearch(); }));
    } else {
        showRows(shown);
    }
}

// What goes is hidden at once and deleted later: the click that changed the
// list may come from inside it (a row's confirmation, the empty state's button).
void PhrasesPage::discard(QWidget* widget)
{
    // Callers pass m_empty and m_scroll without checking them; null means that kind of content is
    // not on screen.
    if (!widget)
        return;
    m_bodyLayout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

// Also runs when an empty state is already shown: each search without a match builds a new one, so
// that its message follows the search text.
void PhrasesPage::showEmptyState(PMEmptyState* empty)
{
    discard(m_empty);
    discard(m_scroll);
    m_scroll = nullptr;
    m_rowsLayout = nullptr;
    // The rows are children of the scroll area's column and are deleted along with it. The table
    // has to forget them now, or a later showRows would take a pointer to a deleted row.
    m_rows.clear();
    m_empty = empty;
    empty->setParent(m_body);
    m_bodyLayout->addWidget(empty, 1);
    empty->show();
}

// Brings the rows in line with the given phrases in three steps: reuse or create a row for each
// phrase, drop the rows left over, then refill the layout in the new order. The scroll area is
// built only when there is none, so a search or a changed phrase keeps the one on screen.
void PhrasesPage::showRows(const QList<Phrase>& shown)
{
    discard(m_empty);
    m_empty = nullptr;
    if (!m_scroll) {
        m_scroll = new QScrollArea(m_body);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        chrome::styleScrollBars(m_scroll);
        auto* column = new RowsColumn(m_scroll);
        m_rowsLayout = new QVBoxLayout(column);
        m_rowsLayout->setContentsMargins(22, 16, 22, 16);
        m_rowsLayout->setSpacing(8);
        m_scroll->setWidget(column);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_bodyLayout->addWidget(m_scroll, 1);
        m_scroll->show();
    }
    QWidget* column = m_scroll->widget();

    // Rows are kept by identity, so a changed phrase redraws its own row.
    QHash<QUuid, PhraseRow*> kept;
    QList<PhraseRow*> ordered;
    for (const Phrase& p : shown) {
        // Taking a row out of m_rows marks it as still wanted; what remains after the loop is no
        // longer shown. With rows A, B and C and a search that matches A and C, those two are
        // taken and B is left to be removed.
        PhraseRow* row = m_rows.take(p.id);
        if (row) {
            if (!(row->phrase() == p))
                row->setPhrase(p);
        } else {
            row = new PhraseRow(p, m_summaries, {}, column);
            // The callbacks capture the row's own pointer, which exists only once the row has been
            // constructed, so they are set in a second step.
            row->setCallbacks(rowCallbacks(row));
        }
        kept.insert(p.id, row);
        ordered.push_back(row);
    }
    for (PhraseRow* gone : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        // Deferred as in discard, since the row may be the one whose callback led here.
        gone->deleteLater();
    }
    m_rows = kept;
    // Deleting the layout items leaves the row widgets alive. It also removes the old stretch,
    // which would otherwise gain a companion at every rebuild.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0))
        delete item;
    for (PhraseRow* row : ordered) {
        m_rowsLayout->addWidget(row);
        row->show();
    }
    // Takes the spare height, so that a few rows stay together at the top instead of spreading
    // out.
    m_rowsLayout->addStretch(1);
}

PhraseRow::Callbacks PhrasesPage::rowCallbacks(PhraseRow* row)
{
    // The row calls these itself, so it is alive; each takes the phrase as the row holds it.
    return {
        [this, row](bool enabled) { toggle(row->phrase(), enabled); },
        [this, row] { beginEdit(row->phrase()); },
        [this, row] { remove(row->phrase()); },
        [this, row] { test(row->phrase()); },
    };
}

// Asks the store rather than m_phrases, so the triggers do not depend on the page having received
// the latest list.
void PhrasesPage::handHints() { m_context.engine.setContextualStrings(m_context.phrases.enabledTriggers()); }

void PhrasesPage::beginAdd()
{
    // openEditor reads both m_isNew and m_editing, so they are set before it is called.
    m_isNew = true;
    m_editing = phraseList::newPhrase(QDateTime::currentDateTimeUtc());
    openEditor();
}

void PhrasesPage::beginEdit(const Phrase& phrase)
{
    m_isNew = false;
    m_editing = phrase;
    openEditor();
}

// Needs m_editing to hold a phrase. Announces the edit by signal, then, if the parts supply an
// editor opener, hands it a request with the callbacks for saving and closing.
void PhrasesPage::openEditor()
{
    // A copy, so that the request below still has its phrase if a slot of editorRequested calls
    // cancelEdit and empties m_editing.
    const Phrase phrase = *m_editing;
    emit editorRequested(phrase, m_isNew);
    if (!m_parts.openPhraseEditor)
        return;
    PhraseEditRequest request;
    request.phrase = phrase;
    request.isNew = m_isNew;
    // The request's callbacks can outlive the page. The guarded pointer is null by then: saving
    // reports a failure and closing does nothing.
    QPointer<PhrasesPage> page(this);
    request.save = [page](const Phrase& finished) {
        return page ? page->save(finished) : failed(QStringLiteral("The settings page was closed."));
    };
    request.close = [page] {
        if (page)
            page->cancelEdit();
    };
    request.page = this;
    m_parts.openPhraseEditor(request);
}

Status PhrasesPage::save(const Phrase& phrase)
{
    // m_isNew, set when the editor was opened, tells the store whether to add or update. Unlike
    // setEnabled and remove, whose StoreError is caught below, this call reports a refusal in its
    // result.
    Status status = m_context.phrases.save(phrase, m_isNew);
    if (!status)
        appLog::coordinator().error("Saving a phrase failed: %1", {pub(status.error())});
    else
        showSaveError({});
    handHints();
    return status;
}

// m_isNew keeps its last value until the next beginAdd or beginEdit.
void PhrasesPage::cancelEdit() { m_editing.reset(); }

PMText* PhrasesPage::saveError() const { return m_notSaved->text(); }

void PhrasesPage::showSaveError(const QString& error) { m_notSaved->setProblem(error); }

void PhrasesPage::toggle(const Phrase& phrase, bool enabled)
{
    try {
        // A row passes a reference to the phrase it holds, and setPhrase may replace that content
        // when the store publishes. Only the id is used, and nothing reads the phrase after the
        // write.
        m_context.phrases.setEnabled(phrase.id, enabled);
    } catch (const StoreError& error) {
        appLog::coordinator().error(
            "Switching a phrase %1 failed: %2", {pub(enabled ? "on" : "off"), pub(QString::fromUtf8(error.what()))});
        showSaveError(QString::fromUtf8(error.what()));
        // A refused switch leaves here, so the engine is not given its triggers again.
        return;
    }
    showSaveError({});
    // What is heard follows the enabled phrases at once: the trigger model
    // is built from these.
    handHints();
}

void PhrasesPage::remove(const Phrase& phrase)
{
    try {
        m_context.phrases.remove(phrase.id);
        showSaveError({});
    } catch (const StoreError& error) {
        appLog::coordinator().error("Deleting a phrase failed: %1", {pub(QString::fromUtf8(error.what()))});
        showSaveError(QString::fromUtf8(error.what()));
    }
    handHints();
}

void PhrasesPage::test(const Phrase& phrase)
{
    // The outcome goes to the phrase's row, as long as it is shown.
    PhraseRow* row = m_rows.value(phrase.id);
    // A phrase filtered out by the search has no row in m_rows, so its action is not run at all.
    if (!row)
        return;
    startTestRun(m_context.runner, phrase.action, phrase.postLaunchDelayMs, row,
        [row](const TestOutcome& outcome) { row->showTestOutcome(outcome); });
}

// Clearing a field that holds text emits textChanged, which hides the clear button and rebuilds
// the body; on an empty field nothing happens.
void PhrasesPage::clearSearch() { m_search->clear(); }

} // namespace pm
