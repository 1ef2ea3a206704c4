/*
 * Draws one phrase as a card with a switch, icon, texts, chips and three buttons, and passes the
 * user's wishes to the page through callbacks. The row never changes its phrase itself: a click
 * goes out through a callback, and a new value comes in through setPhrase, which runs refresh to
 * rewrite every part that depends on it. Hovering sets a flag for the background and a target for
 * the shared opacity, which the three buttons read back from the row while painting. Deleting
 * passes through a confirmation dialog first.
 */
#include "settings/PhraseRow.h"

#include "design/Accessibility.h"
#include "design/AppIconImage.h"
#include "design/Fonts.h"
#include "design/PMInlineToggle.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "settings/PhraseDeleteConfirmation.h"
#include "settings/PhraseList.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pm {

namespace {

constexpr CurveSpec hoverFade = curves::easeOut(0.15);

// The action's picture: the application's icon, or a symbol tile.
class ActionIconView final : public QWidget {
public:
    explicit ActionIconView(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(38, 38);
        // A picture of what the summary beside it says: no name of its own.
        a11y::setRole(this, QAccessible::Graphic);
    }

    // The application's icon is looked up here once and kept, so painting does not search for it
    // again. The symbol is kept even when there is an application, because paintEvent falls back
    // to it when the lookup gives a null icon.
    void setIcon(const phraseList::RowIcon& icon)
    {
        m_symbol = icon.symbol;
        m_app = icon.bundleID.isEmpty() ? QIcon() : AppIconImage::iconForDesktopEntry(icon.bundleID);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r = rect();
        const QPainterPath clip = shapes::continuousRoundedRect(r, 9);
        if (!m_app.isNull()) {
            painter.setClipPath(clip);
            // The pixmap is requested at the screen's scale: at a ratio of 2 the 38-point square
            // can be filled with 76 pixels a side instead of a stretched 38.
            const qreal dpr = devicePixelRatioF();
            painter.drawPixmap(rect(), m_app.pixmap(QSize(38, 38), dpr));
            return;
        }
        painter.fillPath(clip, PMTheme::accentSoft);
        symbols::paint(painter, m_symbol, r, 16, QFont::DemiBold, PMTheme::accent);
    }

private:
    QString m_symbol;
    QIcon m_app;
};

// A capsule with a symbol and a short text (cooldown, step count).
class MetaChip final : public QWidget {
public:
    MetaChip(const QString& symbol, const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_text(text)
    {
        setAccessibleName(text);
        a11y::setRole(this, QAccessible::StaticText);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }

    // The width adds up, from the left, a margin of 7, the symbol, a gap of 4, the text and a
    // margin of 7. paintEvent repeats these offsets, so the two have to change together. Rounding
    // up keeps a fractional text width from being cut off.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font10());
        const double w = 7 + symbols::boxSide(9) + 4 + metrics.horizontalAdvance(m_text) + 7;
        const double h = std::max(metrics.height(), symbols::boxSide(9)) + 6;
        return {int(std::ceil(w)), int(std::ceil(h))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        shapes::fillAndBorderCapsule(painter, rect(), PMTheme::field, PMTheme::hairline, 1);
        const double side = symbols::boxSide(9);
        symbols::paint(
            painter, m_symbol, QRectF(7, (height() - side) / 2, side, side), 9, QFont::Medium, PMTheme::textTertiary);
        painter.setFont(font10());
        painter.setPen(PMTheme::textTertiary);
        painter.drawText(QRectF(7 + side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    static QFont font10() { return fonts::font(10, QFont::DemiBold, FontDesign::rounded); }
    QString m_symbol;
    QString m_text;
};

} // namespace

// The help text is both the tooltip and the first accessible name; PhraseRow later replaces the
// name with one that quotes the trigger. The button takes focus from the Tab key but not from a
// click.
RowIconButton::RowIconButton(const QString& symbol, const QColor& color, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(28, 28);
}

void RowIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cast works only while the button is a direct child of the row. With any other parent it
    // paints at full opacity.
    if (const auto* row = qobject_cast<const PhraseRow*>(parentWidget()))
        painter.setOpacity(row->buttonsOpacity());
    shapes::fillAndBorderCapsule(painter, rect(), PMTheme::field, PMTheme::hairline, 1);
    // A pressed button brightens its symbol by 30 percent; the capsule behind it stays the same.
    symbols::paint(painter, m_symbol, rect(), 11, QFont::Medium, isDown() ? m_color.lighter(130) : m_color);
}

// Creates the children, lays them out, connects them and only then calls refresh, which needs all
// of them as well as the layout of m_chips. Texts start empty because refresh fills them.
PhraseRow::PhraseRow(
    const Phrase& phrase, const SummaryContext& summaries, Callbacks callbacks, QWidget* parent, AnimationClock* clock)
    : QWidget(parent)
    , m_phrase(phrase)
    , m_summaries(summaries)
    , m_callbacks(std::move(callbacks))
    , m_buttonsOpacity(hoverFade, idleButtonsOpacity, clock)
    , m_toggle(new PMInlineToggle(this, clock))
    , m_icon(new ActionIconView(this))
    , m_trigger(new PMText({}, fonts::font(14, QFont::DemiBold, FontDesign::rounded), PMTheme::textPrimary, this))
    , m_summary(new PMText({}, fonts::font(11), PMTheme::textSecondary, this))
    , m_chips(new QWidget(this))
    , m_test(new RowIconButton(QStringLiteral("play.fill"), PMTheme::textSecondary, QStringLiteral("Test"), this))
    , m_edit(new RowIconButton(QStringLiteral("pencil"), PMTheme::textSecondary, QStringLiteral("Edit"), this))
    , m_delete(new RowIconButton(
          QStringLiteral("trash"), palette::withAlpha(PMTheme::red, 0.8), QStringLiteral("Delete"), this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_trigger->setMaxLines(1);
    m_summary->setMaxLines(1);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 10, 14, 10);
    m_column->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_column->addLayout(row);
    row->setSpacing(14);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_trigger);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    // At least 10 points of free space; the row's spacing gives 14.
    auto* chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    row->addWidget(m_chips, 0, Qt::AlignVCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_test);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    row->addLayout(buttons);

    // The switch shows the phrase it was given: a flip is only a wish, which
    // the page carries out through the store and hands back.
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) {
        // The click has already flipped the switch, so it is put back first, with signals blocked
        // so that nobody sees the correction as a change. For an enabled phrase a click gives
        // checked = false: the switch returns to on and onToggle(false) goes out. The callback
        // comes last because it may lead to setPhrase, whose new state a later reset would
        // overwrite.
        m_toggle->blockSignals(true);
        m_toggle->setChecked(m_phrase.enabled);
        m_toggle->blockSignals(false);
        if (m_callbacks.onToggle)
            m_callbacks.onToggle(checked);
    });
    connect(m_test, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onTest)
            m_callbacks.onTest();
    });
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onEdit)
            m_callbacks.onEdit();
    });
    connect(m_delete, &QAbstractButton::clicked, this, &PhraseRow::confirmDelete);
    // Each frame of the fade only asks for repaints; the buttons fetch the current value
    // themselves.
    m_buttonsOpacity.setOnFrame([this] { applyButtonsOpacity(); });
    refresh();
}

PhraseRow::~PhraseRow() = default;

// The first outcome adds a line to the card, and later ones reuse it, so repeated tests do not
// pile up lines. A change of phrase does not remove it.
void PhraseRow::showTestOutcome(const TestOutcome& outcome)
{
    if (m_outcome) {
        m_outcome->setOutcome(outcome);
        return;
    }
    m_outcome = new TestOutcomeLine(outcome, this);
    // Under the texts, where the trigger and summary begin.
    auto* under = new QHBoxLayout;
    // The indent is the switch, a gap, the icon and a gap, with 14 being the spacing of the row
    // above. With a switch 40 wide that is 40 + 14 + 38 + 14 = 106. Changing the row's spacing
    // means changing it here too.
    under->addSpacing(m_toggle->sizeHint().width() + 14 + m_icon->width() + 14);
    under->addWidget(m_outcome, 1);
    m_column->addLayout(under);
    m_outcome->show();
}

void PhraseRow::setPhrase(const Phrase& phrase)
{
    m_phrase = phrase;
    refresh();
}

// Brings every child in line with m_phrase and can be run any number of times, since chips and
// dimming are rebuilt rather than added to.
void PhraseRow::refresh()
{
    const Phrase& p = m_phrase;
    // Setting the state from code does not emit clicked, so this cannot start another onToggle.
    m_toggle->setChecked(p.enabled);
    static_cast<ActionIconView*>(m_icon)->setIcon(phraseList::rowIcon(p.action));
    m_trigger->setText(QStringLiteral("“") + p.trigger + QStringLiteral("”"));
    m_trigger->setColor(p.enabled ? PMTheme::textPrimary : PMTheme::textTertiary);
    m_summary->setText(ActionFormState(p.action).summary(m_summaries));
    // Each control says which phrase it acts on.
    const QString quoted = QStringLiteral("'") + p.trigger + QStringLiteral("'");
    m_toggle->setAccessibleName(QStringLiteral("Enable ") + quoted);
    m_test->setAccessibleName(QStringLiteral("Test ") + quoted);
    m_edit->setAccessibleName(QStringLiteral("Edit ") + quoted);
    m_delete->setAccessibleName(QStringLiteral("Delete ") + quoted);

    QLayout* chips = m_chips->layout();
    // Taking an item out of the layout leaves its widget alive under m_chips, so both are deleted.
    // The widget goes at once rather than through deleteLater; otherwise chips() could still list
    // old chips beside the new ones.
    while (QLayoutItem* item = chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList texts = phraseList::chipTexts(p);
    for (int i = 0; i < texts.size(); ++i)
        chips->addWidget(
            new MetaChip(i == 0 ? QStringLiteral("timer") : QStringLiteral("rectangle.stack"), texts[i], m_chips));

    // The whole card, background included, dims for a disabled phrase.
    if (p.enabled) {
        // The widget owns its effect: setting another one, or null, deletes the one before. No
        // pointer to the effect may therefore be kept, and repeated refreshes of a disabled phrase
        // do not stack up dimming.
        setGraphicsEffect(nullptr);
    } else {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(disabledOpacity);
        setGraphicsEffect(dim);
    }
    update();
}

// Reads the texts back from the accessible names, which each MetaChip sets to its own text.
// Children come in the order they were created, so the cooldown is first.
QStringList PhraseRow::chips() const
{
    QStringList texts;
    for (const auto* chip : m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        texts << chip->accessibleName();
    return texts;
}

void PhraseRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    shapes::fillAndBorder(painter, rect(), 12, m_hover ? PMTheme::raised : PMTheme::card,
        palette::withAlpha(PMTheme::hairline, m_hover ? 0.9 : 0.5), 1);
}

// The background switches at the next repaint, while the buttons fade in over the length of
// hoverFade.
void PhraseRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    m_buttonsOpacity.setTarget(1.0);
    update();
}

void PhraseRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    m_buttonsOpacity.setTarget(idleButtonsOpacity);
    update();
}

void PhraseRow::applyButtonsOpacity()
{
    m_test->update();
    m_edit->update();
    m_delete->update();
}

// A double click edits only with the left button and when an onEdit callback exists; anything else
// gets the default handling.
void PhraseRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the card's own space: the controls take their own clicks.
    if (event->button() == Qt::LeftButton && m_callbacks.onEdit) {
        event->accept();
        m_callbacks.onEdit();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// While m_confirm is set a further click does nothing, so one row does not open two dialogs.
void PhraseRow::confirmDelete()
{
    if (m_confirm)
        return;
    // The dialog quotes the trigger as it is now. The row is its parent, so it goes away if the
    // row is destroyed first.
    m_confirm = new PhraseDeleteConfirmation(m_phrase.trigger, this);
    connect(m_confirm, &QDialog::accepted, this, [this] {
        if (m_callbacks.onDelete)
            m_callbacks.onDelete();
    });
    // Does not wait for the answer: open returns at once and the deletion follows from accepted.
    // Cancelling therefore needs no handling here.
    m_confirm->open();
}

} // namespace pm
