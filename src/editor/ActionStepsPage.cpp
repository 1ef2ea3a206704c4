/*
 * Shows the steps as a column of cards and animates their pickers and moves. A card is built for
 * one index from the shared model; its buttons change the model and then call the host's rebuild,
 * which replaces all the cards. Edits inside a form take the lighter path and refresh one card's
 * summary. What has to outlast the cards is kept by step id: the picker springs live in the page,
 * while old places, pictures and the focused control are carried across within a single rebuild.
 */
#include "editor/ActionStepsPage.h"

#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/KindCard.h"
#include "editor/SheetModel.h"
#include "editor/SheetWidgets.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pm {
namespace {

// Throws on an index outside the list. The reference is good only until the list of steps changes.
const ActionStepModel& stepAt(const StepFormHost& host, int index)
{
    return host.model->steps.at(static_cast<std::size_t>(index));
}

// The spring of a picker opening and shutting.
constexpr SpringSpec pickerSpring{0.3, 0.85};

// A step without a chosen kind shows the picker whatever its flag says, since it would otherwise
// have nothing to offer.
bool showsPicker(const ActionStepModel& step) { return !step.hasSelection || step.pickerOpen; }

// The layout makes the content a child of the box, which then owns it. That is how the KindPicker,
// created without a parent, gets an owner.
QWidget* padded(QWidget* content, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(content);
    return box;
}

// The clickable kind header: the kind's badge, its title over the summary,
// and the chevron of the picker.
class KindHeader : public QAbstractButton {
public:
    KindHeader(const ActionStepModel& step, const SummaryContext& context, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // This text is not painted by the button. It names the control for assistive technology,
        // and controlName() uses it to find the header again after a rebuild.
        setText(title(step.form.kind));
        setAccessibleDescription(step.form.summary(context));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(kindIconBadge(step.form.kind, 22, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(
            new PMText(title(step.form.kind), fonts::font(13, QFont::DemiBold), PMTheme::textPrimary, this));
        m_summary = new PMText(step.form.summary(context), fonts::font(11), PMTheme::textTertiary, this);
        m_summary->setMaxLines(1);
        // With the Ignored policy a long summary doesn't widen the card; it has to make do with
        // the width that is left.
        m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(m_summary);
        row->addLayout(texts, 1);
        const QString chevron = step.pickerOpen ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
        const QSize side(int(symbols::boxSide(10)), int(symbols::boxSide(10)));
        row->addWidget(new PaintedBox(
            side,
            [chevron](QPainter& p, const QRectF& r) {
                symbols::paint(p, chevron, r, 10, QFont::DemiBold, PMTheme::textSecondary);
            },
            this));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    PMText* summary() const { return m_summary; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton leaves this pure virtual, so it must be defined. The child widgets in the
    // row do the drawing.
    void paintEvent(QPaintEvent*) override {}

private:
    PMText* m_summary;
};

} // namespace

// Shows the top part of its content, as tall as the fraction of the
// content's own height, faded by the same fraction.
class RevealBox final : public QWidget {
public:
    RevealBox(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
    {
        content->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Runs for each frame of the picker's spring, and once while the card is built. A value past
    // either end is cut to 0 or 1, so the box never grows taller than its content.
    void setFraction(double fraction)
    {
        fraction = std::clamp(fraction, 0.0, 1.0);
        // The fraction starts at 1, so setting a new box to 1 ends here and leaves it open with no
        // effect installed.
        if (fraction == m_fraction)
            return;
        m_fraction = fraction;
        if (fraction >= 1.0) {
            // Fully open content is painted directly again. Qt deletes the effect when it is
            // replaced, so the next closing has to create a new one.
            m_content->setGraphicsEffect(nullptr);
        } else {
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
            if (!fade) {
                fade = new QGraphicsOpacityEffect(m_content);
                m_content->setGraphicsEffect(fade);
            }
            fade->setOpacity(fraction);
        }
        // A box rounded down to no height is hidden, which also keeps its controls out of the Tab
        // order. At a natural height of 300, a fraction of 0.001 gives 0.3, rounded to 0.
        setVisible(heightForWidth(width()) > 0);
        updateGeometry();
    }
    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return {m_content->sizeHint().width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }
    bool hasHeightForWidth() const override { return true; }
    // Content 200 high at a fraction of 0.25 makes the box 50 high. The layout asks this again
    // after updateGeometry(), and that is what moves the widgets below.
    int heightForWidth(int w) const override { return int(std::lround(naturalHeight(w) * m_fraction)); }

protected:
    // The content gets its full height even while the box is shorter, so it is cut off at the
    // bottom and not squeezed.
    void resizeEvent(QResizeEvent*) override { m_content->setGeometry(0, 0, width(), naturalHeight(width())); }

private:
    int naturalHeight(int w) const
    {
        // Qt uses -1 for "height doesn't depend on width"; the size hint stands in then.
        const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : -1;
        return h >= 0 ? h : m_content->sizeHint().height();
    }

    QWidget* m_content;
    double m_fraction = 1.0;
};

// Builds the card for the model as it is now. The index is fixed and copied into the handlers, so
// after any change of order or number the card must be replaced. The id is kept beside it so that
// the page can match old cards with steps. pickerReveal is the point where the picker's animation
// stands at this moment.
StepCard::StepCard(const StepFormHost& host, int index, QWidget* parent, double pickerReveal)
    : QWidget(parent)
    , m_host(host)
    , m_index(index)
    , m_id(stepAt(host, index).id)
{
    const ActionStepModel& step = stepAt(host, index);
    const int count = static_cast<int>(host.model->steps.size());
    const SummaryContext context = SummaryContext::current(host.applications.get());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(14 - 5, 14 - 5, 14, 14 - 5); // the badge carries its shadow's room
    topRow->setSpacing(10 - 5);
    topRow->addWidget(stepNumberBadge(index, true, top));
    if (step.hasSelection) {
        auto* header = new KindHeader(step, context, top);
        m_header = header;
        m_summary = header->summary();
        topRow->addWidget(header, 1);
        // The model changes first because the rebuild reads it. When rebuild() returns, this card
        // is hidden and waiting for deletion, so nothing may follow that needs the card. The
        // handlers below keep to the same order.
        connect(header, &QAbstractButton::clicked, this, [host, index] {
            host.model->togglePicker(index);
            host.rebuild();
        });
    } else {
        topRow->addWidget(new ChooseActionHeader(top), 1);
    }
    // A single step has nothing to change places with. Removing is offered under the same
    // condition, so the button can't empty the list.
    if (count >= 2) {
        auto* controls = new QHBoxLayout;
        controls->setSpacing(6);
        SheetButton* up = controlCircle(QStringLiteral("chevron.up"), index > 0, top);
        // The ends of the list have nowhere to go: of three steps, index 0 can only move down and
        // index 2 can only move up.
        up->setEnabled(index > 0);
        up->setToolTip(QStringLiteral("Move step up"));
        // Among eight steps' controls, each says which step it moves.
        up->setAccessibleName(QStringLiteral("Move step %1 up").arg(index + 1));
        SheetButton* down = controlCircle(QStringLiteral("chevron.down"), index < count - 1, top);
        down->setEnabled(index < count - 1);
        down->setToolTip(QStringLiteral("Move step down"));
        down->setAccessibleName(QStringLiteral("Move step %1 down").arg(index + 1));
        SheetButton* remove = removeCircle(top);
        remove->setToolTip(QStringLiteral("Remove step"));
        remove->setAccessibleName(QStringLiteral("Remove step %1").arg(index + 1));
        controls->addWidget(up);
        controls->addWidget(down);
        controls->addWidget(remove);
        topRow->addLayout(controls);
        m_up = up;
        m_down = down;
        m_remove = remove;
        connect(up, &QAbstractButton::clicked, this, [host, index] {
            host.model->moveStepUp(index);
            host.rebuild();
        });
        connect(down, &QAbstractButton::clicked, this, [host, index] {
            host.model->moveStepDown(index);
            host.rebuild();
        });
        connect(remove, &QAbstractButton::clicked, this, [host, index] {
            host.model->removeStep(index);
            host.rebuild();
        });
    }
    column->addWidget(top);

    const bool live = showsPicker(step);
    // A picker that was just shut is still built while its spring runs down. Right after the
    // click, live is false and pickerReveal is still 1.0 if it was fully open; without the second
    // test it would vanish at once.
    if (live || pickerReveal > 0.0) {
        auto* section = new QWidget;
        auto* sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(0);
        sectionColumn->addWidget(hairlineDivider(section));
        auto* picker = new KindPicker(index > 0, nullptr, &m_host.desktop);
        // A kind the picker does not offer here (wait first, a nested macro,
        // application and key) shows no card selected.
        picker->setSelectedKind(step.hasSelection ? std::optional<ActionKind>(step.form.kind) : std::nullopt);
        sectionColumn->addWidget(padded(picker, section));
        if (live) {
            connect(picker, &KindPicker::kindChosen, this, [host, index](ActionKind kind) {
                // A new window step starts with a command this desktop has.
                ActionFormState& form = host.model->steps[std::size_t(index)].form;
                // Compares with the old kind, so it has to come before selectKind(). Choosing the
                // window kind again leaves the step's command as it was.
                if (kind == ActionKind::windowAction && form.kind != kind
                    && !host.desktop.missing(form.windowAction).isEmpty())
                    form.windowAction = host.desktop.defaultWindowAction();
                host.model->selectKind(kind, index);
                host.rebuild();
            });
            m_picker = picker;
        } else {
            section->setEnabled(false); // shutting: seen, not used
        }
        m_pickerBox = new RevealBox(section, this);
        // Set before the box enters the layout, so the new card begins at the height where the old
        // one stopped.
        m_pickerBox->setFraction(pickerReveal);
        column->addWidget(m_pickerBox);
    }
    // Independent of the picker: a step whose kind is chosen shows its form below an open picker
    // too.
    if (step.hasSelection) {
        column->addWidget(hairlineDivider(this));
        m_form = buildStepForm(host, index, this);
        column->addWidget(padded(m_form, this));
        if (step.form.kind == ActionKind::openAppThenShortcut) {
            column->addWidget(hairlineDivider(this));
            m_waitRow = buildWaitAfterLaunchRow(host, this);
            column->addWidget(padded(m_waitRow, this));
        }
    }
}

// A card built with its picker shut has no box, and the frame is ignored.
void StepCard::setPickerReveal(double fraction)
{
    if (m_pickerBox)
        m_pickerBox->setFraction(fraction);
}

double StepCard::pickerReveal() const { return m_pickerBox ? m_pickerBox->fraction() : 0.0; }

void StepCard::refreshSummary()
{
    // Without a chosen kind there is no KindHeader and so no summary to refresh.
    if (!m_summary)
        return;
    // Reads the step by position, which holds because a change of order replaces the cards.
    const QString summary = stepAt(m_host, m_index).form.summary(SummaryContext::current(m_host.applications.get()));
    m_summary->setText(summary);
    // The header says the step's choice as it stands ("Open Firefox", not "Open ").
    if (m_header)
        m_header->setAccessibleDescription(summary);
}

QString StepCard::summaryText() const { return m_summary ? m_summary->text() : QString(); }

void StepCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    shapes::fillAndBorder(p, QRectF(rect()), 12, PMTheme::card, palette::withAlpha(PMTheme::hairline, 0.7), 1);
}

namespace {

// "Add step": the accent tint with a dashed accent border, as wide as the page.
class AddStepButton : public QAbstractButton {
public:
    explicit AddStepButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Add step"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(fonts::font(13, QFont::DemiBold));
        return {int(symbols::boxSide(13) + 8 + m.horizontalAdvance(text()) + 28), int(std::max(m.height(), 17.0)) + 20};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.fillPath(shapes::continuousRoundedRect(r, 10), PMTheme::accentSoft);
        QPen pen(palette::withAlpha(PMTheme::accent, 0.35), 1);
        pen.setDashPattern({3, 3});
        // Qt's default square cap would add half the pen's width to both ends of a dash, turning 3
        // on and 3 off into 4 on and 2 off.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        // Moved in by half the pen's width so that the whole border lies inside the widget; the
        // radius shrinks by the same 0.5 to stay parallel to the fill.
        p.drawPath(shapes::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
        const QFont font = fonts::font(13, QFont::DemiBold);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const double side = symbols::boxSide(13);
        // Centres symbol, gap and text as one block. With a symbol of 17 and a text of 60 the
        // block is 85 wide and starts 42.5 left of the centre.
        const double left = r.center().x() - (side + 8 + textWidth) / 2;
        symbols::paint(p, QStringLiteral("plus.circle.fill"), QRectF(left, r.center().y() - side / 2, side, side), 13,
            QFont::Normal, PMTheme::accent);
        p.setFont(font);
        p.setPen(PMTheme::accent);
        p.drawText(
            QRectF(left + side + 8, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// The pictures of moved cards sliding from where they stood to their new
// places, over the real cards (already there, hidden under the page's
// colour until the slide ends). Clicks reach the real cards.
class MoveLayer final : public QWidget {
public:
    // Both points are in the page's coordinates, which are also the layer's, because start() lays
    // it over the whole page.
    struct Slide {
        QPixmap picture;
        QPoint from;
        QPoint to;
    };
    explicit MoveLayer(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    // Cards made since the last slide are stacked above the layer, so it has to be raised each
    // time. The size is taken again too, as the page may have grown.
    void start(std::vector<Slide> slides, QRegion covered)
    {
        m_slides = std::move(slides);
        m_covered = std::move(covered);
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }
    // Lets go of the pictures and uncovers the real cards.
    void finish()
    {
        m_slides.clear();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The ground is painted before the pictures, hiding the real cards beneath them.
        for (const QRect& r : m_covered)
            p.fillRect(r, PMTheme::windowBackground);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const Slide& slide : m_slides) {
            // A card going from y 0 to y 120 is drawn at y 30 when the progress is 0.25.
            const QPointF at = QPointF(slide.from) + (QPointF(slide.to) - QPointF(slide.from)) * m_progress;
            p.drawPixmap(at, slide.picture);
        }
    }

private:
    std::vector<Slide> m_slides;
    QRegion m_covered;
    double m_progress = 1.0;
};

ActionStepsPage::ActionStepsPage(StepFormHost host, QWidget* parent) : QWidget(parent), m_moveSpring(pickerSpring, 1.0)
{
    // Edits refresh the card's summary in place; shape changes rebuild.
    m_host = std::move(host);
    // Both callbacks must be set before the first rebuild(), because the cards' handlers copy the
    // host together with them.
    m_host.edited = [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_cards.size())
            m_cards[static_cast<std::size_t>(index)]->refreshSummary();
        emit edited();
    };
    // The signal comes after the rebuild, so a receiver finds the new cards in place.
    m_host.rebuild = [this] {
        rebuild();
        emit edited();
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addLayout(sectionHeader(QStringLiteral("bolt.fill"), QString(), this, &m_title));
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(14);
    column->addLayout(m_cardColumn);
    auto* add = new AddStepButton(this);
    m_add = add;
    // Made before the cards, it comes after them at Tab, as the page reads.
    add->setProperty(tabsLastOnPage, true);
    // Goes through the host's callback, not the member function, because only the callback also
    // emits edited(). The constructor's own call below stays silent, as nothing was edited.
    connect(add, &QAbstractButton::clicked, this, [this] {
        m_host.model->addStep();
        m_host.rebuild();
    });
    column->addWidget(add);
    column->addStretch(1);
    rebuild();
}

QString ActionStepsPage::controlName(const QWidget* control)
{
    QString name = control->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && name.isEmpty())
        name = button->text();
    // "Move step 3 up" is the same control as "Move step 2 up" once the step moved.
    name.remove(QRegularExpression(QStringLiteral("\\d+")));
    return name;
}

// Looks for the same control in the card of the same step. If the step is gone, the card now at
// its old position is used: after removing index 2 of three, the clamp gives index 1. If the
// control is gone or disabled, the first one that Tab can reach takes its place.
void ActionStepsPage::refocus(const QUuid& step, const QString& name, int index)
{
    if (m_cards.empty())
        return;
    StepCard* target = m_cards[std::size_t(std::clamp(index, 0, int(m_cards.size()) - 1))];
    for (StepCard* card : m_cards)
        if (card->stepId() == step)
            target = card;
    QWidget* first = nullptr;
    QWidget* same = nullptr;
    for (QWidget* w : target->findChildren<QWidget*>()) {
        // isHidden() and not isVisible(): the new card may not be on screen yet, and then none of
        // its children would be visible.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w->isHidden())
            continue;
        if (!first)
            first = w;
        if (!same && controlName(w) == name)
            same = w;
    }
    if (QWidget* chosen = same ? same : first) {
        // A widget in a hidden card can't take the focus right away, so the card is shown first.
        target->show();
        chosen->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces all the cards, and the order matters. Places, pictures and focus are read while the old
// cards still stand; the springs are carried over before the new cards ask for their values; the
// focus and the slide need the new cards.
void ActionStepsPage::rebuild()
{
    const std::size_t count = m_host.model->steps.size();
    // A move keeps the same steps in another order: the moved cards slide.
    // Adding and removing change the list without animation.
    std::map<QUuid, std::pair<int, QRect>> stood;
    std::map<QUuid, QPixmap> pictures;
    // At first this only says that a move is possible. Then the ids must all be known, and at
    // least one step must have a new position.
    bool moved = isVisible() && m_cards.size() == count && count > 1;
    for (StepCard* card : m_cards)
        stood.emplace(card->stepId(), std::make_pair(card->index(), card->geometry()));
    for (std::size_t i = 0; moved && i < count; ++i)
        moved = stood.count(m_host.model->steps[i].id) == 1;
    if (moved) {
        moved = false;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& [oldIndex, geometry] = stood.at(m_host.model->steps[i].id);
            // Only cards that changed position get a picture. Moving the third of four steps up
            // swaps indices 2 and 1, so two cards slide and the others stay visible unless they
            // lie between them.
            if (oldIndex != int(i)) {
                moved = true;
                pictures.emplace(m_host.model->steps[i].id, m_cards[std::size_t(oldIndex)]->grab());
            }
        }
    }

    // The keyboard's place: the control of a step that had focus, found again
    // in that step's new card by what it says.
    QUuid focusedStep;
    QString focusedName;
    int focusedIndex = -1;
    // Has to be read before the old cards are hidden, since hiding a focused widget passes the
    // focus on. If the focus lies outside the cards, the index stays -1 and the focus is left
    // alone.
    if (QWidget* focused = QApplication::focusWidget()) {
        for (StepCard* card : m_cards) {
            if (card->isAncestorOf(focused)) {
                focusedStep = card->stepId();
                focusedIndex = card->index();
                focusedName = controlName(focused);
            }
        }
    }

    m_title->setText(
        count < 2 ? QStringLiteral("What should happen?") : QStringLiteral("%1 steps will run in order").arg(count));
    // The old cards may be running the click that got here.
    for (StepCard* card : m_cards) {
        // Deletion waits for the event loop; until then the hidden card takes no room in the
        // layout beside the new ones.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    // Each step's picker moves towards what the step shows now; a step seen
    // for the first time starts there.
    std::map<QUuid, std::unique_ptr<SpringAnimator>> reveals;
    for (const ActionStepModel& step : m_host.model->steps) {
        const double target = showsPicker(step) ? 1.0 : 0.0;
        auto it = m_reveals.find(step.id);
        std::unique_ptr<SpringAnimator> spring;
        if (it != m_reveals.end()) {
            // The spring keeps its present value and gets only a new target, so a picker that is
            // half open when the cards change carries on from there.
            spring = std::move(it->second);
            spring->setTarget(target);
        } else {
            spring = std::make_unique<SpringAnimator>(pickerSpring, target);
        }
        const QUuid id = step.id;
        // Finds the card and the spring by id at each frame and holds no pointer to either,
        // because the cards are replaced while the spring lives on. The list of cards is empty
        // during this loop, so a frame now would touch none.
        spring->setOnFrame([this, id] {
            for (StepCard* card : m_cards)
                if (m_host.model->steps.at(std::size_t(card->index())).id == id)
                    card->setPickerReveal(m_reveals.at(id)->value());
        });
        reveals.emplace(step.id, std::move(spring));
    }
    // Springs of removed steps are still in the old map and are destroyed with it.
    m_reveals = std::move(reveals);
    for (std::size_t i = 0; i < count; ++i) {
        const double reveal = m_reveals.at(m_host.model->steps[i].id)->value();
        auto* card = new StepCard(m_host, static_cast<int>(i), this, reveal);
        m_cardColumn->addWidget(card);
        m_cards.push_back(card);
    }
    if (focusedIndex >= 0)
        refocus(focusedStep, focusedName, focusedIndex);
    if (!moved)
        return;
    // The new cards' places: laid out now, shown so that the layout counts them.
    for (StepCard* card : m_cards)
        card->show();
    // Layouts normally run later, from the event loop. The slides need the new cards' geometry
    // now.
    layout()->activate();
    std::vector<MoveLayer::Slide> slides;
    QRegion covered;
    for (StepCard* card : m_cards) {
        const auto picture = pictures.find(card->stepId());
        if (picture == pictures.end())
            continue;
        const QRect from = stood.at(card->stepId()).second;
        slides.push_back({picture->second, from.topLeft(), card->geometry().topLeft()});
        // Old and new places are both covered, so the real card doesn't show at its destination
        // before its picture arrives.
        covered += from;
        covered += card->geometry();
    }
    // The layer is made at the first move and reused; finish() merely hides it.
    if (!m_moveLayer) {
        m_moveLayer = new MoveLayer(this);
        m_moveLayer->setObjectName(QStringLiteral("moveLayer"));
        m_moveSpring.setOnFrame([this] {
            m_moveLayer->setProgress(moveProgress());
            if (!m_moveSpring.isAnimating())
                m_moveLayer->finish();
        });
    }
    // The gaps between the moved cards belong to them too.
    m_moveLayer->start(std::move(slides), QRegion(covered.boundingRect()));
    // Starts from 0 even if an earlier slide is still running.
    m_moveSpring.jumpTo(0.0);
    m_moveSpring.setTarget(1.0);
    // Until the spring's next frame the layer would otherwise keep its last progress, 1.0 after a
    // finished slide, and show the cards at their destination for a moment.
    m_moveLayer->setProgress(0.0);
}

double ActionStepsPage::moveProgress() const { return m_moveSpring.value(); }

ActionStepsPage::~ActionStepsPage() = default;

// Answers from the page's spring and not from the card. An index outside the list gives 0, and a
// value past either end is reported as that end.
double ActionStepsPage::pickerReveal(int index) const
{
    if (index < 0 || std::size_t(index) >= m_host.model->steps.size())
        return 0.0;
    const auto it = m_reveals.find(m_host.model->steps[std::size_t(index)].id);
    return it == m_reveals.end() ? 0.0 : std::clamp(it->second->value(), 0.0, 1.0);
}

} // namespace pm
