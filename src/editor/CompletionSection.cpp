/*
 * Builds and runs the editor's controls for the signal given when a phrase is done: a switch,
 * three mode chips and one page per mode. One CompletionFields value is the state behind them all.
 * A user's change goes through edit(), which alters that value, redraws the controls from it and
 * then emits fieldsChanged(); setFields() redraws without emitting. Chips, pages and
 * CompletionMode share one order and are matched by index. Previews use the current fields, saved
 * or not, and do nothing without a player.
 */
#include "editor/CompletionSection.h"

#include "app/CompletionPlayer.h"
#include "app/SoundPlaying.h"
#include "design/Accessibility.h"
#include "design/Chrome.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMCard.h"
#include "design/PMInlineToggle.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/SheetWidgets.h"
#include "platform/HostWords.h"

#include <QFileDialog>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace pm {

namespace {

// Built once on first use and kept for the rest of the program, so the span that
// completionSystemSounds() gives out stays valid. The order here is the order of the tiles.
const std::array<QString, 14>& soundNames()
{
    static const std::array<QString, 14> names = {QStringLiteral("Glass"), QStringLiteral("Pop"),
        QStringLiteral("Hero"), QStringLiteral("Purr"), QStringLiteral("Ping"), QStringLiteral("Submarine"),
        QStringLiteral("Tink"), QStringLiteral("Bottle"), QStringLiteral("Blow"), QStringLiteral("Funk"),
        QStringLiteral("Morse"), QStringLiteral("Frog"), QStringLiteral("Sosumi"), QStringLiteral("Basso")};
    return names;
}

struct ModeChipText {
    CompletionMode mode;
    const char* title;
    const char* symbol;
};
// The order must follow CompletionMode: refresh() and modeChip() take a chip's position for its
// mode, so swapping two rows here would mark the wrong chip and open the wrong page.
constexpr ModeChipText modeChips[] = {
    {CompletionMode::systemSound, "System sound", "speaker.wave.2.fill"},
    {CompletionMode::customSound, "Custom file", "music.note"},
    {CompletionMode::spoken, "Speak text", "text.bubble.fill"},
};

// Shared by the voice button's label and the menu's first item, so both name the absence of a
// chosen voice alike.
const QString systemDefault = QStringLiteral("System default");

QFont tracked(double size, QFont::Weight weight, double tracking)
{
    QFont font = fonts::font(size, weight);
    // Absolute spacing adds a fixed distance after each letter, whatever the font size; it is not
    // a percentage.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// A 1-point hairline at half opacity with 10 points above and below.
QWidget* divider(QWidget* parent)
{
    struct Line : QWidget {
        // 10 above, 1 for the line and 10 below make 21; the line is painted at y = 10 to match.
        explicit Line(QWidget* p) : QWidget(p) { setFixedHeight(21); }
        void paintEvent(QPaintEvent*) override
        {
            QPainter(this).fillRect(QRect(0, 10, width(), 1), palette::withAlpha(PMTheme::hairline, 0.5));
        }
    };
    return new Line(parent);
}

// A row of a small symbol and a line of text, both tertiary.
QWidget* infoRow(const QString& text, double textSize, int spacing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // A panel with no radius and a transparent fill serves here just to hold the symbol. Its side
    // is rounded up so that a fractional symbol box still fits.
    auto* symbol = new RoundedPanel(int(std::ceil(symbols::boxSide(10))), 0, Qt::transparent,
        {QStringLiteral("info.circle"), 10, QFont::Normal, PMTheme::textTertiary}, row);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* label = new PMText(text, fonts::font(textSize), PMTheme::textTertiary, row);
    // The text takes the row's remaining width and wraps within it, so a long hint grows
    // downwards.
    label->setWrap(true);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

// The voice menu's button: a person symbol, the voice's label and a chevron
// on a rounded field.
class VoiceButton : public QAbstractButton {
public:
    explicit VoiceButton(QWidget* parent) : QAbstractButton(parent)
    {
        setShortcut(QKeySequence());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setLabel(const QString& label)
    {
        setText(label);
        // Named by what it picks, then the voice picked.
        setAccessibleName(QStringLiteral("Voice: ") + label);
        // The size policy is fixed and the width depends on the label, so the layout has to ask
        // for the size hint again; update() alone would repaint the new label at the old width.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(labelFont());
        // From left to right: padding, person symbol, gap, label, gap, chevron, padding. The label
        // counts for 220 at most, so a voice with a label 300 wide gets the width of one of 220
        // and is elided when painted.
        const double w = 10 + symbols::boxSide(11) + 6 + std::min(220.0, fm.horizontalAdvance(text())) + 6
            + symbols::boxSide(9) + 10;
        const double h = std::max(fm.height(), symbols::boxSide(11)) + 12;
        return {int(std::ceil(w)), int(std::ceil(h))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The border is the sign of keyboard focus: accent with it, hairline without.
        shapes::fillAndBorder(p, QRectF(rect()), 7, PMTheme::field,
            hasFocus() ? palette::withAlpha(PMTheme::accent, 0.8) : PMTheme::hairline, 1);
        const double person = symbols::boxSide(11);
        const double chevron = symbols::boxSide(9);
        symbols::paint(p, QStringLiteral("person.wave.2"), QRectF(10, (height() - person) / 2, person, person), 11,
            QFont::Normal, PMTheme::accent);
        const QFontMetricsF fm(labelFont());
        const double left = 10 + person + 6;
        // What is left for the label after the same paddings and gaps that sizeHint() adds up; a
        // change to one needs the same change in the other, or labels that should fit are elided.
        const double room = width() - left - 6 - chevron - 10;
        p.setFont(labelFont());
        p.setPen(PMTheme::textPrimary);
        p.drawText(
            QPointF(left, (height() - fm.height()) / 2 + fm.ascent()), fm.elidedText(text(), Qt::ElideRight, room));
        symbols::paint(p, QStringLiteral("chevron.up.chevron.down"),
            QRectF(width() - 10 - chevron, (height() - chevron) / 2, chevron, chevron), 9, QFont::Normal,
            PMTheme::textSecondary);
    }

private:
    static QFont labelFont() { return fonts::font(12); }
};

} // namespace

std::span<const QString> completionSystemSounds() { return soundNames(); }

// An identifier that no listed voice has, for instance one of a voice since removed, is labelled
// as the system default. Only the label falls back: the stored identifier is left as it is.
QString currentVoiceLabel(const std::optional<QString>& voiceID, const std::vector<SpeechVoice>& voices)
{
    if (voiceID) {
        for (const SpeechVoice& voice : voices)
            if (voice.identifier == *voiceID)
                return voiceLabel(voice);
    }
    return systemDefault;
}

// Blanks alone count as no text: "  " with the trigger "lights off" previews "lights off", while "
// Done " previews "Done".
QString spokenPreviewText(const QString& spokenText, const QString& trigger)
{
    const QString trimmed = spokenText.trimmed();
    return trimmed.isEmpty() ? trigger : trimmed;
}

CompletionChoice::CompletionChoice(Look look, const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
    , m_symbol(symbol)
{
    setText(title);
    // Has to come after setText(), which makes a keyboard shortcut out of an ampersand in the
    // title.
    setShortcut(QKeySequence());
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click, so picking with the mouse does not move the focus
    // or draw the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // Announced as one of a group of alternatives. The button is not checkable, so the selected
    // state is reported by hand here and in setCurrent().
    a11y::setRole(this, QAccessible::RadioButton);
    a11y::setSelected(this, m_current);
    // Tiles stretch to fill their grid column; chips keep the width of their title.
    setSizePolicy(look == Look::soundTile ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CompletionChoice::setCurrent(bool current)
{
    // refresh() calls this for all chips and tiles after each edit, so those whose state stays the
    // same skip the repaint and the accessibility update.
    if (m_current == current)
        return;
    m_current = current;
    a11y::setSelected(this, current);
    update();
}

namespace {
struct ChoiceMetrics {
    QFont font;
    double symbolSize;
    double spacing;
    double padH;
    double padV;
};
// One source of fonts and distances for both sizeHint() and paintEvent(), so that what is measured
// is what is drawn.
ChoiceMetrics metricsOf(CompletionChoice::Look look)
{
    if (look == CompletionChoice::Look::modeChip)
        return {fonts::font(11, QFont::DemiBold), 10, 5, 10, 6};
    return {fonts::font(12, QFont::Medium), 14, 6, 10, 7};
}
} // namespace

QSize CompletionChoice::sizeHint() const
{
    const ChoiceMetrics m = metricsOf(m_look);
    const QFontMetricsF fm(m.font);
    double w = m.padH + symbols::boxSide(m.symbolSize) + m.spacing + fm.horizontalAdvance(text()) + m.padH;
    // Room for the checkmark is counted whether or not the tile is current, so picking a tile does
    // not change its size hint and the grid stays still.
    if (m_look == Look::soundTile)
        w += m.spacing + symbols::boxSide(9);
    const double h = std::max(fm.height(), symbols::boxSide(m.symbolSize)) + 2 * m.padV;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize CompletionChoice::minimumSizeHint() const
{
    // A tile may shrink far below its title, which is then elided, so the grid can fit a narrow
    // sheet. A chip does not shrink below its hint.
    return m_look == Look::soundTile ? QSize(10, sizeHint().height()) : sizeHint();
}

void CompletionChoice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const ChoiceMetrics m = metricsOf(m_look);
    QColor content;
    QColor symbolColor;
    if (m_look == Look::modeChip) {
        if (m_current)
            shapes::fillAndBorder(p, bounds, 7, PMTheme::accentGradient(bounds), Qt::transparent, 0);
        else
            shapes::fillAndBorder(p, bounds, 7, PMTheme::field, PMTheme::hairline, 1);
        content = m_current ? QColor(Qt::white) : PMTheme::textSecondary;
        symbolColor = content;
    } else {
        // The current tile is marked by a soft tint, a stronger border and an accent symbol, while
        // its title keeps the primary text colour; a current chip is filled with the gradient
        // instead and needs white content.
        shapes::fillAndBorder(p, bounds, 7, m_current ? PMTheme::accentSoft : PMTheme::field,
            m_current ? palette::withAlpha(PMTheme::accent, 0.5) : palette::withAlpha(PMTheme::hairline, 0.6), 1);
        content = PMTheme::textPrimary;
        symbolColor = m_current ? PMTheme::accent : PMTheme::textTertiary;
    }
    const double side = symbols::boxSide(m.symbolSize);
    symbols::paint(p, m_symbol, QRectF(m.padH, (height() - side) / 2, side, side), m.symbolSize,
        m_look == Look::modeChip ? QFont::DemiBold : QFont::Normal, symbolColor);
    // Zero unless this is the current tile; the same value decides below whether the checkmark is
    // drawn. In a tight tile the title is therefore elided a little sooner once it is picked.
    const double check = m_look == Look::soundTile && m_current ? symbols::boxSide(9) + m.spacing : 0;
    const QFontMetricsF fm(m.font);
    const double left = m.padH + side + m.spacing;
    // A tile squeezed near its minimum width of 10 has less room than its paddings and symbol
    // need; the floor at 0 keeps the elision from getting a negative width.
    const double room = std::max(0.0, width() - left - m.padH - check);
    p.setFont(m.font);
    p.setPen(content);
    p.drawText(QPointF(left, (height() - fm.height()) / 2 + fm.ascent()), fm.elidedText(text(), Qt::ElideRight, room));
    if (check > 0) {
        const double c = symbols::boxSide(9);
        symbols::paint(p, QStringLiteral("checkmark"), QRectF(width() - m.padH - c, (height() - c) / 2, c, c), 9,
            QFont::Bold, PMTheme::accent);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::withAlpha(PMTheme::accent, 0.8), 1.5));
        // Inset by 1 because the pen is 1.5 wide and half of it, 0.75, falls outside the path; at
        // the widget's edge that part would be cut off.
        p.drawPath(shapes::continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 6));
    }
}

CompletionSection::CompletionSection(CompletionServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    // The voices are read once, here, and both the button's label and the menu use this list.
    // Without a synthesis service it stays empty and the menu offers just the system default.
    if (m_services.synthesis)
        m_voices = englishVoices(*m_services.synthesis);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        new PMText(QStringLiteral("WHEN DONE"), tracked(10, QFont::DemiBold, 0.7), PMTheme::textTertiary, this));

    auto* card = new PMCard(14, this);
    column->addWidget(card);
    QVBoxLayout* content = card->contentLayout();
    content->setSpacing(0);

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(10);
    toggleRow->addWidget(new RoundedPanel(32, 8, PMTheme::accentSoft,
                             {QStringLiteral("speaker.wave.2.fill"), 13, QFont::DemiBold, PMTheme::accent}, card),
        0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new PMText(
        QStringLiteral("Play sound when done"), fonts::font(13, QFont::DemiBold), PMTheme::textPrimary, card));
    m_subtitle = new PMText({}, fonts::font(11), PMTheme::textTertiary, card);
    texts->addWidget(m_subtitle);
    toggleRow->addLayout(texts, 1);
    m_toggle = new PMInlineToggle(card);
    m_toggle->setAccessibleName(QStringLiteral("Play sound when done"));
    toggleRow->addWidget(m_toggle, 0, Qt::AlignVCenter);
    content->addLayout(toggleRow);
    // Listens to clicked and not to toggled: refresh() calls setChecked(), which sends toggled but
    // not clicked, so redrawing the switch does not come back as another edit.
    connect(m_toggle, &QAbstractButton::clicked, this,
        [this](bool on) { edit([on](CompletionFields& f) { f.completionEnabled = on; }); });

    // Holds all that is hidden while the signal is off. The three pages are built up front and
    // merely shown or hidden, so their child controls exist whenever refresh() runs.
    m_expanded = new QWidget(card);
    auto* expanded = new QVBoxLayout(m_expanded);
    expanded->setContentsMargins(0, 0, 0, 0);
    expanded->setSpacing(0);
    expanded->addWidget(divider(m_expanded));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const ModeChipText& chip : modeChips) {
        auto* button = new CompletionChoice(CompletionChoice::Look::modeChip, QString::fromUtf8(chip.symbol),
            QString::fromUtf8(chip.title), m_expanded);
        chips->addWidget(button);
        m_chips.push_back(button);
        connect(button, &QAbstractButton::clicked, this,
            [this, mode = chip.mode] { edit([mode](CompletionFields& f) { f.completionMode = mode; }); });
    }
    chips->addStretch(1);
    expanded->addLayout(chips);
    expanded->addWidget(divider(m_expanded));
    // The positions are the values of CompletionMode: 0 system sound, 1 custom sound, 2 spoken.
    // refresh() shows the page whose position equals the mode.
    m_pages[0] = buildSystemPage();
    m_pages[1] = buildCustomPage();
    m_pages[2] = buildSpokenPage();
    for (QWidget* page : m_pages)
        expanded->addWidget(page);
    content->addWidget(m_expanded);
    // Has to come last: it writes to controls that the three page builders create.
    refresh();
}

CompletionSection::~CompletionSection() = default;

QWidget* CompletionSection::buildSystemPage()
{
    auto* page = new QWidget(m_expanded);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Equal stretch gives the three columns the same width whatever the lengths of their titles.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    const auto names = completionSystemSounds();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* tile = new CompletionChoice(CompletionChoice::Look::soundTile, QStringLiteral("waveform.circle.fill"),
            systemSoundTitle(names[i]), page);
        // Filled row by row: the fifth tile has i = 4 and goes to row 1, column 1. The 14 sounds
        // make five rows, the last with two tiles.
        grid->addWidget(tile, int(i) / 3, int(i) % 3);
        m_tiles.push_back(tile);
        // The tile shows a title made from the name; the click passes the name itself, which is
        // what is stored and played.
        connect(tile, &QAbstractButton::clicked, this, [this, name = names[i]] { selectSystemSound(name); });
    }
    column->addLayout(grid);
    // The verb comes from the host's wording and is used twice, the second time in lower case
    // because it stands inside the sentence.
    column->addWidget(infoRow(QStringLiteral("%1 a tile to preview, %2 again to pick.")
                                  .arg(hostWord(HostWord::pressVerb), hostWord(HostWord::pressVerb).toLower()),
        11, 8, page));
    return page;
}

QWidget* CompletionSection::buildCustomPage()
{
    auto* page = new QWidget(m_expanded);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new RoundedPanel(36, 8, PMTheme::field,
                       {QStringLiteral("music.note"), 14, QFont::Normal, PMTheme::textSecondary}, page),
        0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_customName = new PMText({}, fonts::font(13, QFont::Medium), PMTheme::textPrimary, page);
    texts->addWidget(m_customName);
    texts->addWidget(new PMText(QStringLiteral("Supported: %1.").arg(hostWord(HostWord::soundFileFormats)),
        fonts::font(10), PMTheme::textTertiary, page));
    row->addLayout(texts, 1);
    // Made without a label, so the tooltip and the accessible name are what tell its purpose.
    // refresh() hides it while no file is chosen.
    m_customPreview = new PMButton(ButtonStyle::secondary, {}, page);
    m_customPreview->setSymbol(QStringLiteral("play.fill"));
    m_customPreview->setSymbolFont(10, QFont::Bold);
    m_customPreview->setToolTip(QStringLiteral("Preview"));
    m_customPreview->setAccessibleName(QStringLiteral("Preview"));
    row->addWidget(m_customPreview, 0, Qt::AlignVCenter);
    m_chooseFile = new PMButton(ButtonStyle::primary, QStringLiteral("Choose file"), page);
    m_chooseFile->setSymbol(QStringLiteral("square.and.arrow.down"));
    m_chooseFile->setSymbolFont(10, QFont::Bold);
    m_chooseFile->setLabelFont(fonts::font(12, QFont::DemiBold));
    row->addWidget(m_chooseFile, 0, Qt::AlignVCenter);
    connect(m_customPreview, &QAbstractButton::clicked, this, &CompletionSection::previewCustomSound);
    connect(m_chooseFile, &QAbstractButton::clicked, this, &CompletionSection::chooseCustomSound);
    return page;
}

QWidget* CompletionSection::buildSpokenPage()
{
    auto* page = new QWidget(m_expanded);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_spokenField = new PMTextField(QStringLiteral("What to say (e.g. 'Done')"), false, page);
    m_spokenField->lineEdit()->setAccessibleName(QStringLiteral("What to say"));
    column->addWidget(m_spokenField);
    connect(m_spokenField, &PMTextField::textChanged, this, [this](const QString& text) {
        // Text equal to the stored one is not an edit. When refresh() copies the stored text into
        // the field, an echo of it stops here; otherwise setFields() would end up emitting
        // fieldsChanged().
        if (text != m_fields.completionSpokenText)
            edit([&text](CompletionFields& f) { f.completionSpokenText = text; });
    });

    auto* voiceRow = new QHBoxLayout;
    voiceRow->setSpacing(10);
    voiceRow->addWidget(
        new PMText(QStringLiteral("Voice"), tracked(11, QFont::DemiBold, 0.4), PMTheme::textSecondary, page), 0,
        Qt::AlignVCenter);
    auto* voiceButton = new VoiceButton(page);
    // Kept as a plain button, because VoiceButton is known in this file alone; refresh() casts it
    // back to set the label.
    m_voiceButton = voiceButton;
    voiceRow->addWidget(voiceButton, 0, Qt::AlignVCenter);
    voiceRow->addStretch(1);
    m_spokenPreview = new PMButton(ButtonStyle::secondary, QStringLiteral("Preview"), page);
    m_spokenPreview->setSymbol(QStringLiteral("play.fill"));
    m_spokenPreview->setSymbolFont(10, QFont::Bold);
    m_spokenPreview->setLabelFont(fonts::font(12, QFont::DemiBold));
    voiceRow->addWidget(m_spokenPreview, 0, Qt::AlignVCenter);
    column->addLayout(voiceRow);
    column->addWidget(infoRow(hostWord(HostWord::moreVoicesHint), 10, 6, page));
    connect(voiceButton, &QAbstractButton::clicked, this, &CompletionSection::popUpVoiceMenu);
    connect(m_spokenPreview, &QAbstractButton::clicked, this, &CompletionSection::previewSpoken);
    return page;
}

QFileDialog* CompletionSection::fileDialog() const { return m_fileDialog; }
QMenu* CompletionSection::voiceMenu() const { return m_voiceMenu; }

// The mode's value is the chip's index, which holds because the constructor appends the chips in
// the order of modeChips.
CompletionChoice* CompletionSection::modeChip(CompletionMode mode) const { return m_chips[std::size_t(mode)]; }

// For the owner to load a state: it redraws but does not emit, so an owner that answers
// fieldsChanged() by calling this does not start a loop.
void CompletionSection::setFields(const CompletionFields& fields)
{
    m_fields = fields;
    refresh();
}

// The path of the user's changes. The order matters: the fields are changed, the controls follow,
// and only then is the signal sent, so a listener finds this widget already showing the new state.
void CompletionSection::edit(const std::function<void(CompletionFields&)>& change)
{
    change(m_fields);
    refresh();
    emit fieldsChanged(m_fields);
}

// Writes the whole state of the controls from m_fields and reads nothing back, so it can be called
// again at no harm after any change, however small.
void CompletionSection::refresh()
{
    const bool on = m_fields.completionEnabled;
    m_toggle->setChecked(on);
    m_subtitle->setText(on ? QStringLiteral("Fires after every step succeeds.")
                           : QStringLiteral("Off by default. Turn on to confirm with audio."));
    // Switching off hides the controls but clears none of the fields; switching on again shows the
    // earlier mode and values.
    m_expanded->setVisible(on);
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        // With the mode customSound, whose value is 1, chip 1 becomes current and page 1 visible
        // while the other two of each are reset.
        m_chips[i]->setCurrent(std::size_t(m_fields.completionMode) == i);
        m_pages[i]->setVisible(std::size_t(m_fields.completionMode) == i);
    }
    // Tiles are matched by their displayed title, the one text they carry. A stored name whose
    // title is on no tile leaves them all unmarked.
    for (CompletionChoice* tile : m_tiles)
        tile->setCurrent(tile->text() == systemSoundTitle(m_fields.completionSystemName));

    // Whether a file is chosen decides the text, its colour and the preview button together.
    const bool hasFile = m_fields.completionCustomFilename.has_value();
    m_customName->setText(hasFile ? *m_fields.completionCustomFilename : QStringLiteral("No file chosen"));
    m_customName->setColor(hasFile ? PMTheme::textPrimary : PMTheme::textTertiary);
    m_customPreview->setVisible(hasFile);

    // Written only when it differs: while the user types, the texts are already equal, and setting
    // it again would send the cursor to the end of the line at each letter.
    if (m_spokenField->text() != m_fields.completionSpokenText)
        m_spokenField->setText(m_fields.completionSpokenText);
    // The cast holds because buildSpokenPage() puts a VoiceButton there and runs before the first
    // refresh().
    static_cast<VoiceButton*>(m_voiceButton)->setLabel(currentVoiceLabel(m_fields.completionVoiceID, m_voices));
}

void CompletionSection::selectSystemSound(const QString& name)
{
    // The choice is stored and announced before any sound, and it stands even without a player.
    edit([&name](CompletionFields& f) { f.completionSystemName = name; });
    // Every tap previews, the selected tile's too: the player starts it over.
    if (m_services.player)
        m_services.player->playEventSound(name);
}

void CompletionSection::chooseCustomSound()
{
    // One dialog at a time: a further click while it is open is ignored.
    if (m_fileDialog)
        return;
    // Not run in a loop of its own: the section may be closed while the
    // dialog is open, and the dialog (its child) goes with it.
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose sound file"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    chrome::styleDialog(dialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    // The second filter lets the user point at a file with another ending; the import then decides
    // whether to take it.
    dialog->setNameFilters({QStringLiteral("Sound files (*.wav *.aiff *.aif *.caf *.flac *.ogg *.oga *.mp3)"),
        QStringLiteral("All files (*)")});
    dialog->setWindowModality(Qt::WindowModal);
    m_fileDialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, &CompletionSection::importChosen);
    // Returns at once. A chosen file arrives in importChosen(); cancelling sends no fileSelected,
    // so the fields stay as they were.
    dialog->open();
}

void CompletionSection::importChosen(const QString& path)
{
    if (path.isEmpty())
        return;
    // A failed import changes nothing and says nothing; the old choice stays.
    const auto name = importCustomSound(path, m_services.soundsFolder);
    if (!name)
        return;
    // What is stored is the name that the import gives back, not the path the user chose; the
    // preview passes that same name to the player.
    edit([&name](CompletionFields& f) { f.completionCustomFilename = *name; });
}

void CompletionSection::previewCustomSound()
{
    if (m_services.player && m_fields.completionCustomFilename)
        m_services.player->playCompletion(PhraseCompletion::customSound(*m_fields.completionCustomFilename));
}

void CompletionSection::previewSpoken()
{
    // Speaks the text as typed now, in the voice picked now, so nothing has to be saved first. An
    // empty text is replaced by the trigger for the preview; the field itself stays empty.
    if (m_services.player)
        m_services.player->playCompletion(PhraseCompletion::spoken(
            spokenPreviewText(m_fields.completionSpokenText, m_trigger), m_fields.completionVoiceID));
}

void CompletionSection::popUpVoiceMenu()
{
    // Ignores a click while a menu is still up, so no second one is built over it.
    if (m_voiceMenu)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_voiceMenu = menu;
    QAction* fallback = menu->addAction(systemDefault);
    // Clears the identifier instead of storing some default voice's, so the absence of a value is
    // what stands for the system default.
    connect(fallback, &QAction::triggered, this,
        [this] { edit([](CompletionFields& f) { f.completionVoiceID = std::nullopt; }); });
    menu->addSeparator();
    for (const SpeechVoice& voice : m_voices) {
        QAction* item = menu->addAction(voiceLabel(voice));
        item->setData(voice.identifier);
        // The identifier is copied into the lambda, so the action does not depend on the loop
        // variable or on m_voices staying unchanged.
        connect(item, &QAction::triggered, this,
            [this, id = voice.identifier] { edit([&id](CompletionFields& f) { f.completionVoiceID = id; }); });
    }
    styleSheetMenu(*menu, 360);
    // WA_DeleteOnClose acts on a close, so hiding the menu is turned into one and it is deleted
    // however it goes away. The deletion waits for the event loop, so the picked item's triggered
    // signal still arrives.
    connect(menu, &QMenu::aboutToHide, menu, &QWidget::close);
    // The point (0, height) of the button is its lower left corner, so the menu opens right below
    // it, aligned to its left edge.
    menu->popup(m_voiceButton->mapToGlobal(QPoint(0, m_voiceButton->height())));
}

} // namespace pm
