/*
 * Builds the advanced settings page and keeps its controls in step with the stored preferences. A
 * user's action writes a preference; the change signal of the preferences then redraws the
 * hold-off row and the recorder, so what they show comes from the store and not from the control.
 * The recorder also reports the user's own changes to the page, which enables or dims the switch
 * for hiding the icon, since that switch depends on a shortcut being there. The constructor builds
 * the rows first and fills them last, because the filling methods use rows and an effect made on
 * the way.
 */
#include "settings/AdvancedTab.h"

#include "app/GlobalPauseShortcut.h"
#include "app/PreferenceCatalog.h"
#include "base/Preferences.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMCard.h"
#include "design/PMInlineToggle.h"
#include "design/PMSettingsRow.h"
#include "design/PMText.h"
#include "design/PreferenceBinding.h"
#include "design/SymbolView.h"
#include "design/Theme.h"
#include "editor/KeyNames.h"
#include "platform/HostWords.h"
#include "settings/PageSections.h"

#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

// The slider's positions are the catalogue's steps over its range.
const PreferenceRange& holdOffRange() { return *catalog::prefixHoldOffMs.range(); }
// The highest slider position, not the number of positions: a range of 0 to 1000 in steps of 50
// would give 20, and the slider then has 21 stops. Rounding keeps a quotient that falls just under
// a whole number from losing the last stop.
int holdOffPositions()
{
    const PreferenceRange& range = holdOffRange();
    return static_cast<int>(std::lround((range.maximum - range.minimum) / range.step));
}
// Turns a slider position back into milliseconds; with a minimum of 0 and a step of 50, position 3
// gives 150. It does not clamp, so the position has to lie between 0 and holdOffPositions(), as
// the slider's range ensures.
int holdOffAt(int position)
{
    return static_cast<int>(std::lround(holdOffRange().minimum + position * holdOffRange().step));
}

QString hideSubtitle(bool hasShortcut)
{
    return hasShortcut ? QStringLiteral("Keep Parlomatic fully hidden. Use the shortcut to toggle. Starting "
                                        "Parlomatic again opens its settings.")
                       : QStringLiteral("Set a global pause shortcut first — otherwise you'd lose access.");
}

// The handle is 14 px high on a 4 px groove, so it needs a margin of -5 px above and below (4 + 5
// + 5 = 14) to stay centred; its radius of 7 px makes it round.
const char* sliderStyle = "QSlider::groove:horizontal { height: 4px; background: #12121A; border-radius: 2px; }"
                          "QSlider::sub-page:horizontal { background: #B286F2; border-radius: 2px; }"
                          "QSlider::handle:horizontal { background: #F0F0F5; width: 14px; height: 14px;"
                          " margin: -5px 0; border-radius: 7px; }";

// The wheel over the slider scrolls the page unless the user put the focus
// on the slider (a click, Tab or a shortcut): a page scrolled past it must
// not change the stored hold-off on the way, also when the slider got the
// focus only because it is the page's first control.
class HoldOffSlider final : public QSlider {
public:
    explicit HoldOffSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
    {
        // Takes focus from Tab and from a click but not from the wheel, so scrolling over the
        // slider cannot focus it.
        setFocusPolicy(Qt::StrongFocus);
        // Read as the milliseconds it sets, not as its position.
        a11y::setSliderScale(this, holdOffRange().minimum, holdOffRange().step, QStringLiteral("ms"));
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // Set anew each time focus arrives, so focus given by code or by the window becoming
        // active again does not count as the user's choice.
        const Qt::FocusReason r = event->reason();
        m_chosen = r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason
            || r == Qt::ShortcutFocusReason;
        QSlider::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_chosen = false;
        QSlider::focusOutEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // An ignored wheel event travels on to the parent widgets, which is how the page gets to
        // scroll.
        if (!hasFocus() || !m_chosen) {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }

private:
    // True only while the slider holds a focus the user gave it; wheelEvent needs it as well as
    // the focus itself.
    bool m_chosen = false;
};

} // namespace

QString holdOffCaption(qint64 ms)
{
    // The limits apply to the stored value, which need not be a slider stop: 100 is still snappy,
    // 101 to 499 is neutral, and 500 and above is patient.
    QString first;
    if (ms == 0) {
        first = QStringLiteral("Off — overlapping phrases fire as soon as the shorter one is heard. ");
    } else if (ms <= 100) {
        first = QStringLiteral("Snappy. May fire the shorter phrase before you finish saying a longer one. ");
    } else if (ms <= 499) {
        first = QStringLiteral(
            "Wait this long when a longer phrase could still complete. Only applies to overlapping phrases. ");
    } else {
        first = QStringLiteral("Patient. Good if your overlapping phrases are long or you speak slowly. ");
    }
    return first + QStringLiteral("Suggested 150–350 ms — about one word at a normal speaking pace.");
}

// ---- ShortcutRecorder --------------------------------------------------------

ShortcutRecorder::ShortcutRecorder(Preferences& preferences, QWidget* parent)
    : QWidget(parent)
    , m_preferences(preferences)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A control that records keys: a button to assistive technology, its
    // shortcut as its value.
    a11y::setRole(this, QAccessible::Button);
    // With both directions fixed, a layout keeps the recorder at its sizeHint of 168 by 26, on
    // which the square for the cross is based.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Press Space to record, Backspace to clear"));
    showAccessibly();
    // Follows changes from elsewhere too, not only those recorded here.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (catalog::globalPauseShortcut.is(key))
            refresh();
    });
}

// The keyboard is grabbed only while recording, so only then is there a grab to give back.
ShortcutRecorder::~ShortcutRecorder()
{
    if (m_recording)
        releaseKeyboard();
}

// Read from the preferences at each call and never cached, so drawing, hit testing and key
// handling agree with the store.
std::optional<HotKey> ShortcutRecorder::shortcut() const { return catalog::globalPauseShortcut.read(m_preferences); }

void ShortcutRecorder::startRecording()
{
    if (m_recording)
        return;
    // The order matters: an old hint is dropped before anything is shown, and focus is taken
    // before refresh(), because the announcement is made only with focus. Losing that focus later
    // ends the recording.
    m_recording = true;
    m_hint.clear();
    setFocus(Qt::MouseFocusReason);
    grabKeyboard();
    refresh();
}

// Ends recording without touching the stored shortcut, whether after Escape, a click, a lost focus
// or a finished combination. Calling it when nothing is being recorded does nothing, so callers
// need not check first.
void ShortcutRecorder::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_hint.clear();
    releaseKeyboard();
    refresh();
}

void ShortcutRecorder::clear()
{
    stopRecording();
    // An entry that cannot be read as a shortcut is still removed. With neither a shortcut nor an
    // entry there is nothing to change, and no signal goes out.
    if (!shortcut() && !m_preferences.contains(catalog::globalPauseShortcut.name()))
        return;
    catalog::globalPauseShortcut.remove(m_preferences);
    emit shortcutChanged(std::nullopt);
}

QString ShortcutRecorder::displayedText() const
{
    // While recording, the hint from a refused press replaces the prompt, and the stored shortcut
    // stays out of sight until recording ends.
    if (m_recording)
        return m_hint.isEmpty() ? QStringLiteral("Press keys…") : m_hint;
    if (const auto hotKey = shortcut())
        return shortcutText(hotKey->carbonKeyCode, modifierSetOf(*hotKey));
    return QStringLiteral("Record Shortcut");
}

// A square as high as the control at its right end: at 168 by 26 it starts at x = 142. It is empty
// without a shortcut and while recording, which both hides the cross and keeps clicks from
// clearing.
QRect ShortcutRecorder::clearButtonRect() const
{
    if (!shortcut() || m_recording)
        return {};
    return {width() - height(), 0, height(), height()};
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 px outline falls on whole pixels and is not cut off
    // at the edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    painter.fillPath(shape, PMTheme::field);
    painter.setPen(QPen(m_recording ? PMTheme::accent : PMTheme::hairline, 1));
    painter.drawPath(shape);

    const bool placeholder = !m_recording && !shortcut();
    painter.setFont(fonts::font(12, QFont::Medium));
    painter.setPen(m_recording ? PMTheme::accent : placeholder ? PMTheme::textTertiary : PMTheme::textPrimary);
    QRect textRect = rect().adjusted(8, 0, -8, 0);
    if (const QRect cross = clearButtonRect(); !cross.isEmpty()) {
        // The text gives way to the cross and is centred in what is left. The cross changes the
        // pen, so the text colour is set again afterwards.
        textRect.setRight(cross.left());
        painter.setPen(QPen(PMTheme::textTertiary, 1.4));
        const QPointF c = QRectF(cross).center();
        painter.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
        painter.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
        painter.setPen(placeholder ? PMTheme::textTertiary : PMTheme::textPrimary);
    }
    painter.drawText(textRect, Qt::AlignCenter, displayedText());
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The cross is tested first because it lies inside the area that starts recording. During
    // recording its rectangle is empty, so a left click anywhere on the control stops.
    if (clearButtonRect().contains(event->position().toPoint()))
        clear();
    else if (m_recording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
            startRecording();
            return;
        }
        // The cross's click for the keyboard.
        if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && shortcut()) {
            clear();
            return;
        }
        // Keys the idle recorder has no use for, Backspace without a shortcut among them, go to
        // the base class, so that a parent can still handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    // Only a bare Escape cancels; with a modifier it goes on and is tried as a combination like
    // other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        stopRecording();
        return;
    }
    // A modifier arrives as a key press of its own before the key it belongs to. Taken as the
    // combination, it would bring up the hint while the user is still pressing keys.
    switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return; // still waiting for the key
    default:
        break;
    }
    // The lookup goes by the scan code, that is the physical key, and not by the character it
    // types. Without a result the recording goes on with a hint, and the next press is a new try.
    const std::optional<HotKey> hotKey
        = hotKeyForKeyPress(static_cast<int>(event->nativeScanCode()), event->modifiers());
    if (!hotKey) {
        m_hint = QStringLiteral("Add Ctrl, Alt or Super");
        refresh();
        return;
    }
    // Stored first, so the recorder goes from recording straight to the new
    // shortcut, and says only that.
    catalog::globalPauseShortcut.write(m_preferences, *hotKey);
    // Recording ends before the signal, so a receiver finds the recorder idle and the new shortcut
    // already stored.
    stopRecording();
    emit shortcutChanged(*hotKey);
}

void ShortcutRecorder::refresh()
{
    showAccessibly();
    update();
}

void ShortcutRecorder::showAccessibly()
{
    // A screen reader says a button's name, not its value: the shortcut and
    // the recording are in the name. Qt's bridge sends a name change without
    // the new name, which a screen reader cannot say: a change the user made
    // here is announced too.
    QString state;
    if (m_recording)
        state = m_hint.isEmpty() ? QStringLiteral("recording, press the keys") : QStringLiteral("recording, ") + m_hint;
    else if (const auto hotKey = shortcut())
        state = shortcutText(hotKey->carbonKeyCode, modifierSetOf(*hotKey));
    else
        state = QStringLiteral("none");
    const QString name = QStringLiteral("Global pause shortcut: ") + state;
    // Compared before the name is replaced, so a refresh that changes nothing stays silent: a
    // second refused press with the same hint is not announced again.
    const bool changed = name != accessibleName();
    setAccessibleName(name);
    a11y::setValueText(this, displayedText());
    if (changed && hasFocus())
        a11y::announce(this, name);
}

// Without this, the keyboard would stay grabbed after the user had moved on to another control.
void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    stopRecording();
    QWidget::focusOutEvent(event);
}

// ---- AdvancedPage ------------------------------------------------------------

AdvancedPage::AdvancedPage(Preferences& preferences, GlobalPauseShortcut* globalPause, QWidget* parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_globalPause(globalPause)
    , m_hasShortcut(catalog::globalPauseShortcut.read(preferences).has_value())
    , m_slider(new HoldOffSlider(this))
    , m_value(
          new PMText(QString(), fonts::font(11, QFont::DemiBold, FontDesign::rounded), PMTheme::textSecondary, this))
    , m_recorder(new ShortcutRecorder(preferences, this))
    , m_shortcutAnswer(makeAnswerLine(this))
    , m_hide(makeSwitch(this))
    , m_autoPause(makeSwitch(this))
    , m_captions(makeSwitch(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageColumn(720, false, this);
    layout->addWidget(page);

    // Matching: the introduction, then the hold-off.
    auto* intro = new QWidget(this);
    auto* introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(0, 0, 0, 10);
    introColumn->setSpacing(6);
    auto* introRow = new QHBoxLayout;
    introRow->setSpacing(8);
    introRow->addWidget(new SymbolView(QStringLiteral("sparkles"), 11, QFont::Medium, PMTheme::accent, intro));
    introRow->addWidget(new PMText(QStringLiteral("Smart matching is on by default."), fonts::font(12, QFont::DemiBold),
        PMTheme::textPrimary, intro));
    introRow->addStretch(1);
    introColumn->addLayout(introRow);
    auto* explanation = new PMText(
        QStringLiteral("Phrases with no overlap fire instantly. Phrases that share starting words (e.g. \"take "
                       "screenshot\" and \"take screenshot area\") wait briefly so the longer one can win if "
                       "you're saying it."),
        fonts::font(11), PMTheme::textTertiary, intro);
    explanation->setWrap(true);
    introColumn->addWidget(explanation);

    // Set before valueChanged is connected below, so setting up the slider cannot write a
    // preference.
    m_slider->setRange(0, holdOffPositions());
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(220);
    // A screen reader says a slider's number alone (Qt 6.4 gives it no text
    // for the value): the unit is in the name.
    m_slider->setAccessibleName(QStringLiteral("Hold-off for overlapping phrases, in milliseconds"));
    m_slider->setStyleSheet(QString::fromLatin1(sliderStyle));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setFixedWidth(64);
    auto* holdOff = new QWidget(this);
    auto* holdOffRow = new QHBoxLayout(holdOff);
    holdOffRow->setContentsMargins(0, 0, 0, 0);
    holdOffRow->setSpacing(10);
    holdOffRow->addWidget(m_slider, 0, Qt::AlignVCenter);
    holdOffRow->addWidget(m_value, 0, Qt::AlignVCenter);
    // The default's caption only fills the row for now; showHoldOff() puts in the one for the
    // stored value at the end of the constructor.
    m_holdOffRow = new PMSettingsRow(QStringLiteral("Hold-off for overlapping phrases"),
        holdOffCaption(catalog::prefixHoldOffMs.defaultValue()), holdOff);
    // Only the user's move writes, and only the slider's own values.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int position) { catalog::prefixHoldOffMs.write(m_preferences, holdOffAt(position)); });
    page->addSection(QStringLiteral("wand.and.rays"), QStringLiteral("Matching"), makeRowsCard({intro, m_holdOffRow}));

    // Shortcuts.
    auto* recorderBox = new QWidget(this);
    // The answer line sits in one box with its row, so the card treats both as a single entry.
    auto* recorderColumn = new QVBoxLayout(recorderBox);
    recorderColumn->setContentsMargins(0, 0, 0, 0);
    recorderColumn->setSpacing(4);
    recorderColumn->addWidget(new PMSettingsRow(
        QStringLiteral("Global pause"), QStringLiteral("System-wide hotkey that toggles listening."), m_recorder));
    recorderColumn->addWidget(m_shortcutAnswer);
    connect(m_recorder, &ShortcutRecorder::shortcutChanged, this, &AdvancedPage::shortcutChanged);
    bindPreference(m_hide, preferences, catalog::hideMenuBarIcon);
    m_hideRow = new PMSettingsRow(hostWord(HostWord::hideIconTitle), hideSubtitle(m_hasShortcut), m_hide);
    // showShortcutState() casts the switch's effect to this type without a check, so it must be
    // set before the first call and not be replaced by another kind.
    m_hide->setGraphicsEffect(new QGraphicsOpacityEffect(m_hide));
    page->addSection(QStringLiteral("command"), QStringLiteral("Shortcuts"), makeRowsCard({recorderBox, m_hideRow}));

    bindPreference(m_autoPause, preferences, catalog::autoPauseWhenOtherAppUsesMic);
    page->addSection(QStringLiteral("mic.badge.xmark"), QStringLiteral("Microphone"),
        makeRowsCard({new PMSettingsRow(
            QStringLiteral("Auto-pause for other mic apps"), hostWord(HostWord::otherMicAppsExample), m_autoPause)}));

    bindPreference(m_captions, preferences, catalog::debugLiveCaptions);
    page->addSection(QStringLiteral("ladybug"), QStringLiteral("Debugging"),
        makeRowsCard({new PMSettingsRow(hostWord(HostWord::liveCaptionsTitle),
            QStringLiteral("Briefly show every transcript + engine state change, even when no phrase matches."),
            m_captions)}));

    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (catalog::prefixHoldOffMs.is(key))
            showHoldOff();
    });
    if (m_globalPause)
        connect(m_globalPause, &GlobalPauseShortcut::statusChanged, this, &AdvancedPage::showRegistration);
    // The first fill, after the rows, the effect and the answer line exist; from here on signals
    // call the same methods.
    showHoldOff();
    showShortcutState();
    showRegistration();
}

void AdvancedPage::showHoldOff()
{
    // The stored value as it is, also one the slider cannot offer; the
    // slider only points at the nearest of its own.
    const int ms = catalog::prefixHoldOffMs.read(m_preferences);
    // Moving the slider here would otherwise write its rounded value over the stored one. With a
    // minimum of 0 and a step of 50, a stored 120 puts the slider at position 2, which stands for
    // 100, while the text still says 120 ms.
    const QSignalBlocker blocker(m_slider);
    const double position = std::round((static_cast<double>(ms) - holdOffRange().minimum) / holdOffRange().step);
    // A stored value outside the range puts the slider at the nearer end.
    m_slider->setValue(static_cast<int>(std::clamp(position, 0.0, double(holdOffPositions()))));
    m_value->setText(QStringLiteral("%1 ms").arg(ms));
    m_holdOffRow->subtitleView()->setText(holdOffCaption(ms));
}

void AdvancedPage::shortcutChanged(std::optional<HotKey> shortcut)
{
    m_hasShortcut = shortcut.has_value();
    // Without a shortcut a hidden icon could not be brought back by key, so losing the shortcut
    // also turns hiding off. Setting a new one later does not turn it on again.
    if (!shortcut)
        catalog::hideMenuBarIcon.write(m_preferences, false);
    showShortcutState();
}

void AdvancedPage::showShortcutState()
{
    // The switch, its dimming and the subtitle all follow m_hasShortcut, so call this after each
    // change to it.
    m_hide->setEnabled(m_hasShortcut);
    auto* dimmed = static_cast<QGraphicsOpacityEffect*>(m_hide->graphicsEffect());
    dimmed->setOpacity(m_hasShortcut ? 1.0 : 0.4);
    // Fully opaque, the switch paints itself: the effect's opaque shortcut
    // loses it when the page is drawn into an image.
    dimmed->setEnabled(!m_hasShortcut);
    m_hideRow->subtitleView()->setText(hideSubtitle(m_hasShortcut));
}

void AdvancedPage::showRegistration()
{
    if (!m_globalPause) {
        showAnswer(m_shortcutAnswer, QStringLiteral("Global shortcuts are not available in this session."),
            PMTheme::textTertiary);
        return;
    }
    const Status& status = m_globalPause->status();
    // A good status shows the registration's own text in a quiet colour, a failed one its error in
    // red; both use the same line, so the newer answer replaces the older.
    if (status)
        showAnswer(m_shortcutAnswer, m_globalPause->registration(), PMTheme::textTertiary);
    else
        showAnswer(m_shortcutAnswer, status.error(), PMTheme::red);
}

// The function captures nothing and takes the preferences and the global pause, which may be null,
// from the context it is handed.
AdvancedTab::AdvancedTab(const WindowContext& context)
    : FramedTab(PMSettingsTab::advanced, context,
        [](const WindowContext& c) -> QWidget* { return new AdvancedPage(c.preferences, c.globalPause); })
{
}

} // namespace pm
