/*
 * Builds the page on which a phrase's trigger is typed or spoken and its cooldown is set. The
 * trigger field is the one way into the model for the trigger: typing, the clear button and a
 * heard trigger all change the field, and its textChanged handler writes the phrase, renews the
 * hints and emits edited(). The buttons only start or stop a capture; the capture's own signals
 * then drive the listening panel, the Record button and the retry row. Without a capture there is
 * no Record button and the panel stays hidden.
 */
#include "editor/PhraseStepPage.h"

#include "core/PhraseStore.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/PhraseEditorOptions.h"
#include "editor/SheetModel.h"
#include "editor/SheetWidgets.h"
#include "hud/SiriEqualizer.h"
#include "platform/HostWords.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {
namespace {

// Clear room kept around the Record button's shape, because a widget cannot paint its shadow
// outside its own rectangle.
constexpr int kShadowRoom = 4;

// Makes a symbol with a wrapping line of small text beside it. The row belongs to `parent`; the
// paint function holds its own copies of the symbol name and size, since it runs long after this
// call has returned.
QWidget* symbolRow(const QString& symbol, double size, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QSize side(int(symbols::boxSide(size)), int(symbols::boxSide(size)));
    layout->addWidget(new PaintedBox(
        side,
        [symbol, size](
            QPainter& p, const QRectF& r) { symbols::paint(p, symbol, r, size, QFont::Normal, PMTheme::textTertiary); },
        row));
    auto* label = new PMText(text, fonts::font(11), PMTheme::textTertiary, row);
    label->setWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// Keeps references to the model and the store, so both must outlive the page. The handlers
// connected here use widgets made further down (m_retryRow, m_transcript, m_hints), so none of
// their signals may fire before the constructor is done.
PhraseStepPage::PhraseStepPage(SheetModel& model, const PhraseStore& store, TriggerCapturing* capture, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
    , m_capture(capture)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addLayout(
        sectionHeader(QStringLiteral("quote.bubble.fill"), QStringLiteral("What should Parlomatic listen for?"), this));

    auto* triggerRow = new QHBoxLayout;
    triggerRow->setSpacing(10);
    m_field = new PMTextField(hostWord(HostWord::triggerExample), false, this);
    m_field->setObjectName(QStringLiteral("triggerField"));
    m_field->lineEdit()->setAccessibleName(QStringLiteral("Trigger phrase"));
    // Set before textChanged is connected: the handler calls refreshHints(), which needs m_clear
    // and m_hints, and neither exists yet.
    m_field->setText(model.phrase.trigger);
    triggerRow->addWidget(m_field, 1);
    connect(m_field, &PMTextField::textChanged, this, [this](const QString& text) {
        m_model.phrase.trigger = text;
        refreshHints();
        emit edited();
    });

    m_clear = new SheetButton(
        QSize(34, 34),
        [](QPainter& p, const QRectF& r, const SheetButton&) {
            shapes::fillAndBorder(p, r, 8, PMTheme::raised, Qt::transparent, 0);
            symbols::paint(p, QStringLiteral("arrow.counterclockwise"), r, 12, QFont::DemiBold, PMTheme::textSecondary);
        },
        this);
    m_clear->setToolTip(QStringLiteral("Clear phrase"));
    m_clear->setObjectName(QStringLiteral("clearButton"));
    triggerRow->addWidget(m_clear);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // Stopped before the field is emptied, as a running capture could otherwise write a heard
        // trigger back into it. Stopping when none runs is allowed, so only the pointer is tested.
        if (m_capture)
            m_capture->stopRecording();
        m_field->setText(QString());
        // The retry row quotes the trigger that has just been cleared.
        m_retryRow->hide();
    });

    if (m_capture) {
        const QFont wordFont = fonts::font(12, QFont::DemiBold);
        // Measured for "Record" and used for "Stop" too, so the button keeps its size when the
        // word changes. Added to the word are the symbol's box, a gap of 6, padding of 28 (14 at
        // each side) and the shadow room of 4 at each side.
        const int width
            = int(QFontMetricsF(wordFont).horizontalAdvance(QStringLiteral("Record")) + symbols::boxSide(11) + 6 + 28)
            + 2 * kShadowRoom;
        auto* record = new SheetButton(
            QSize(width, int(QFontMetricsF(wordFont).height()) + 18 + 2 * kShadowRoom),
            [this, wordFont](QPainter& p, const QRectF& r, const SheetButton&) {
                // Asked at every paint and not stored, so a change of state shows only once
                // refreshRecording() has called update().
                const bool recording = m_capture && m_capture->isRecording();
                // The shape sits 1 above the middle, with 3 clear above it and 5 below, because
                // the shadow falls 2 down.
                const QRectF shape = r.adjusted(kShadowRoom, kShadowRoom - 1, -kShadowRoom, -kShadowRoom - 1);
                const QPainterPath path = shapes::continuousRoundedRect(shape, 8);
                const QColor hue = recording ? PMTheme::red : PMTheme::accent;
                shapes::paintShadow(p, path, palette::withAlpha(hue, 0.35), 8, {0, 2});
                if (recording)
                    p.fillPath(path, PMTheme::red);
                else
                    p.fillPath(path, PMTheme::accentGradient(shape));
                const QString word = recording ? QStringLiteral("Stop") : QStringLiteral("Record");
                const QString symbol = recording ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill");
                const double side = symbols::boxSide(11);
                const double textWidth = QFontMetricsF(wordFont).horizontalAdvance(word);
                // Centres symbol, gap and word as one group: a symbol box of 14 and a word 40 wide
                // make 60, so the group starts 30 left of the centre.
                const double left = shape.center().x() - (side + 6 + textWidth) / 2;
                symbols::paint(p, symbol, QRectF(left, shape.center().y() - side / 2, side, side), 11, QFont::Bold,
                    QColor(Qt::white));
                p.setFont(wordFont);
                p.setPen(Qt::white);
                p.drawText(QRectF(left + side + 6, shape.top(), textWidth + 2, shape.height()),
                    Qt::AlignVCenter | Qt::AlignLeft, word);
            },
            this);
        record->setObjectName(QStringLiteral("recordButton"));
        m_record = record;
        triggerRow->addWidget(record);
        connect(record, &QAbstractButton::clicked, this, [this] {
            if (m_capture->isRecording())
                m_capture->stopRecording();
            else
                m_capture->startRecording();
        });
        // Decides at the end of a capture whether to offer another try. If "open mail" was heard,
        // triggerHeard() has already set m_heard and, through the field, the model, so the row can
        // quote it. This relies on triggerHeard() coming before recordingChanged(false). Both
        // flags are reset at each start, so they speak for the latest capture only.
        connect(m_capture, &TriggerCapturing::recordingChanged, this, [this](bool recording) {
            if (recording) {
                m_heard = false;
                m_typed = false;
                m_retryRow->hide();
            } else if (m_heard && !m_typed) {
                // A mishearing is said again, not typed over or cleared first.
                offerRetry(QStringLiteral("Heard “%1”. Not what you said?").arg(m_model.phrase.trigger));
            }
            refreshRecording();
        });
        connect(m_capture, &TriggerCapturing::nothingHeard, this, [this] {
            offerRetry(QStringLiteral("Nothing was heard. Check that the microphone is on, then try again."));
        });
        // Typing takes over from the capture: it ends, and what is typed stays.
        connect(m_field->lineEdit(), &QLineEdit::textEdited, this, [this] {
            // This hangs on textEdited, which a line edit emits for the user's edits but not for
            // setText(). With textChanged, the capture's own heard trigger would end the capture.
            m_retryRow->hide();
            if (m_capture->isRecording()) {
                // Set before stopping, because the recordingChanged(false) that follows reads it
                // and must not ask about a mishearing when the user has typed.
                m_typed = true;
                m_capture->stopRecording();
            }
        });
        connect(m_capture, &TriggerCapturing::transcriptChanged, this, [this](const QString& transcript) {
            const bool empty = transcript.isEmpty();
            m_transcript->setText(empty ? QStringLiteral("Listening…") : transcript);
            m_transcript->setColor(empty ? PMTheme::textTertiary : PMTheme::textPrimary);
        });
        connect(m_capture, &TriggerCapturing::triggerHeard, this, [this](const QString& trigger) {
            // Stays true until the next start, so an empty trigger later in the same capture does
            // not undo a word already heard.
            m_heard = m_heard || !trigger.isEmpty();
            m_field->setText(trigger); // the field writes the state
        });
    }
    column->addLayout(triggerRow);

    m_retryRow = new QWidget(this);
    m_retryRow->setObjectName(QStringLiteral("retryRow"));
    auto* retryLayout = new QHBoxLayout(m_retryRow);
    retryLayout->setContentsMargins(0, 0, 0, 0);
    retryLayout->setSpacing(10);
    m_retryText = new PMText({}, fonts::font(12), PMTheme::textSecondary, m_retryRow);
    m_retryText->setWrap(true);
    m_retryText->setAnnounced(true);
    retryLayout->addWidget(m_retryText, 1);
    auto* retry = new PMButton(ButtonStyle::secondary, QStringLiteral("Try again"), m_retryRow);
    retry->setSymbol(QStringLiteral("mic.fill"));
    m_retryButton = retry;
    retryLayout->addWidget(retry, 0, Qt::AlignVCenter);
    m_retryRow->hide();
    column->addWidget(m_retryRow);
    // Nothing more to do on a click: recordingChanged(true) hides the row and resets the flags.
    // The row is offered only from the capture's signals, so without a capture this button is not
    // seen.
    if (m_capture)
        connect(retry, &QAbstractButton::clicked, this, [this] { m_capture->startRecording(); });

    // Shown while a capture runs.
    // The panel behind the live transcript: the card colour, an accent border.
    m_panel = new RoundedPanel(10, PMTheme::card, palette::withAlpha(PMTheme::accent, 0.35), this);
    m_panel->setObjectName(QStringLiteral("listeningPanel"));
    auto* panelRow = new QHBoxLayout(m_panel);
    panelRow->setContentsMargins(14, 10, 14, 10);
    panelRow->setSpacing(10);
    m_level = new SiriEqualizer(m_panel);
    m_level->setFixedSize(48, 22);
    m_level->setBarCount(5);
    m_level->setFill([](const QRectF& bounds) { return QBrush(PMTheme::accentGradientHorizontal(bounds)); });
    panelRow->addWidget(m_level);
    m_transcript = new PMText(QStringLiteral("Listening…"), fonts::font(13), PMTheme::textTertiary, m_panel);
    // Cut at the left, so the latest words stay in view when the transcript outgrows the line.
    m_transcript->setElide(Qt::ElideLeft);
    panelRow->addWidget(m_transcript, 1);
    panelRow->addWidget(new PMText(hostWord(HostWord::pressVerb) + QStringLiteral(" Stop when done"), fonts::font(11),
        PMTheme::textTertiary, m_panel));
    column->addWidget(m_panel);

    column->addWidget(symbolRow(QStringLiteral("info.circle"), 10,
        QStringLiteral("Two-to-four natural words work best. Type it or speak it."), this));

    // An empty place in the column that refreshHints() fills and empties; its spacing matches the
    // column's.
    m_hints = new QVBoxLayout;
    m_hints->setSpacing(18);
    m_hints->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_hints);

    auto* divider = new QWidget(this);
    auto* dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 6, 0, 6);
    dividerLayout->addWidget(hairlineDivider(divider));
    column->addWidget(divider);

    column->addLayout(sectionHeader(QStringLiteral("timer"), QStringLiteral("Cooldown"), this));
    auto* cooldownRow = new QHBoxLayout;
    cooldownRow->setSpacing(12);
    // Runs from 1.0 to 10.0 in steps of 0.5 and shows 2.5 as "2.5s".
    m_cooldown = new PMDecimalStepper(model.phrase.cooldownSeconds, 1.0, 10.0, 0.5, QStringLiteral("%.1fs"), this);
    m_cooldown->setObjectName(QStringLiteral("cooldownStepper"));
    m_cooldown->setAccessibleName(QStringLiteral("Cooldown"));
    cooldownRow->addWidget(m_cooldown);
    cooldownRow->addWidget(new PMText(QStringLiteral("Minimum time before this phrase can fire again."),
        fonts::font(11), PMTheme::textTertiary, this));
    cooldownRow->addStretch(1);
    column->addLayout(cooldownRow);
    // Only a tap writes: a stored cooldown outside the range stays until then.
    connect(m_cooldown, &PMDecimalStepper::valueChanged, this, [this](double value) {
        m_model.phrase.cooldownSeconds = value;
        emit edited();
    });
    column->addStretch(1);

    // Both come last, since between them they touch the panel, the transcript, the level bars, the
    // clear button and the hints.
    refreshRecording();
    refreshHints();
}

// Brings the trigger field and the hints in line with the model after a change made outside the
// page. The cooldown stepper is left as it is.
void PhraseStepPage::refresh()
{
    // Setting a line edit's text moves its cursor to the end, so an equal text is left alone.
    if (m_field->text() != m_model.phrase.trigger)
        m_field->setText(m_model.phrase.trigger);
    // Called even when the field was already right, because the hints also depend on the stored
    // phrases.
    refreshHints();
}

void PhraseStepPage::setLevel(float level)
{
    const bool recording = m_capture && m_capture->isRecording();
    // A level that arrives after the capture has ended counts as 0, so the bars come to rest.
    m_level->setAmplitude(recording ? level : 0.0F);
}

void PhraseStepPage::refreshRecording()
{
    const bool recording = m_capture && m_capture->isRecording();
    m_panel->setVisible(recording);
    if (recording) {
        // Removes the words of the capture before this one, which the label would otherwise show
        // until the first new transcript.
        m_transcript->setText(QStringLiteral("Listening…"));
        m_transcript->setColor(PMTheme::textTertiary);
    } else {
        m_level->setAmplitude(0);
    }
    if (m_record) {
        m_record->setToolTip(recording ? QStringLiteral("Stop recording") : QStringLiteral("Speak the phrase"));
        m_record->setAccessibleName(recording ? QStringLiteral("Stop recording") : QStringLiteral("Record"));
        m_record->update();
    }
    // The same condition stands in refreshHints(), because the capture and the text change
    // independently. Change both together.
    m_clear->setVisible(!recording && !m_model.phrase.trigger.isEmpty());
}

// Serves both a possible mishearing and a capture that heard nothing. The row then stays until a
// capture starts, the user types or the clear button is clicked.
void PhraseStepPage::offerRetry(const QString& text)
{
    // Announced as it shows (the row is hidden in between).
    m_retryText->setText(text);
    m_retryRow->show();
}

void PhraseStepPage::refreshHints()
{
    const QString& trigger = m_model.phrase.trigger;
    m_clear->setVisible(!(m_capture && m_capture->isRecording()) && !trigger.isEmpty());
    while (QLayoutItem* item = m_hints->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() takes effect only back in the event loop, so the old box is hidden now
            // or it would show along with the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget.
        delete item;
    }
    // Both may still point at boxes now waiting to be deleted, and m_hint is tested below.
    m_oneWord = nullptr;
    m_hint = nullptr;
    if (triggerHints::showsOneWordWarning(trigger)) {
        m_oneWord = hintBox(HintLook::warning, QStringLiteral("Use two or more words to reduce false triggers."), this);
        m_hints->addWidget(m_oneWord);
    }
    const QList<Phrase>& stored = m_store.phrases();
    QString warning;
    // A duplicate takes precedence over a similarity tip, so at most one of the two shows; the
    // one-word warning can stand above either.
    if (const std::optional<Phrase> duplicate = m_model.duplicate(stored)) {
        warning = triggerHints::duplicateMessage(duplicate);
        m_hint = hintBox(HintLook::warning, warning, this);
        m_hint->setObjectName(QStringLiteral("duplicateHint"));
    } else if (const std::optional<QString> tip = triggerHints::similarityHint(stored, m_model.phrase.id, trigger)) {
        m_hint = hintBox(HintLook::tip, *tip, this);
    }
    if (m_hint)
        m_hints->addWidget(m_hint);
    // The hints are made anew at each key: the warning is heard when it
    // first says what it says, not at every key.
    if (!warning.isEmpty() && warning != m_heardWarning)
        a11y::announce(m_hint, warning);
    // Stored even when empty. If "open mail" is a duplicate and "open mails" is not, typing the s
    // clears this, and deleting it again has the warning announced a second time.
    m_heardWarning = warning;
}

} // namespace pm
