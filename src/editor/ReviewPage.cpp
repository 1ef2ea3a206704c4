/*
 * Shows the sheet's state on one page and writes back only the completion fields. The constructor
 * builds the fixed widgets once and leaves two empty layouts, one for the chain of steps and one
 * for the test row. refresh() then sets the texts and rebuilds the contents of both layouts from
 * the model. Nothing here watches the model, so whoever changes it has to call refresh() for the
 * page to follow. Edits in the completion section go straight into the model and are announced by
 * edited().
 */
#include "editor/ReviewPage.h"

#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/SheetModel.h"
#include "editor/SheetWidgets.h"
#include "editor/TestRun.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {
namespace {

// A rounded card of the page: the card colour, a hairline border at
// `borderOpacity` (none at 0).
QWidget* pageCard(double radius, double borderOpacity, QWidget* parent)
{
    return new RoundedPanel(radius, PMTheme::card, palette::withAlpha(PMTheme::hairline, borderOpacity), parent);
}

PMText* caption(const QString& text, QWidget* parent)
{
    QFont font = fonts::font(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return new PMText(text, font, PMTheme::textTertiary, parent);
}

// An empty trigger is shown as an ellipsis between the quotes, so the card does not show a bare
// pair of quotes.
QString quotedTrigger(const QString& trigger)
{
    return QStringLiteral("“") + (trigger.isEmpty() ? QStringLiteral("…") : trigger) + QStringLiteral("”");
}

} // namespace

// The model is kept by reference and must outlive the page. The catalogue is shared, so the page
// keeps it alive for the raw pointers that refresh() hands to the icons and summaries.
ReviewPage::ReviewPage(SheetModel& model, std::shared_ptr<const ApplicationCatalog> applications,
    CompletionServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_applications(std::move(applications))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // The phrase card.
    auto* phraseSection = new QVBoxLayout;
    phraseSection->setSpacing(8);
    phraseSection->addWidget(caption(QStringLiteral("PHRASE"), this));
    auto* card = pageCard(12, 0.7, this);
    card->setObjectName(QStringLiteral("phraseCard"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    cardRow->addWidget(new PaintedBox(
        QSize(44, 44),
        [](QPainter& p, const QRectF& r) {
            QPainterPath circle;
            circle.addEllipse(r);
            p.fillPath(circle, PMTheme::accentSoft);
            symbols::paint(p, QStringLiteral("quote.bubble.fill"), r, 18, QFont::Normal, PMTheme::accent);
        },
        card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_trigger
        = new PMText(QString(), fonts::font(20, QFont::DemiBold, FontDesign::rounded), PMTheme::textPrimary, card);
    m_trigger->setMaxLines(1);
    // With the width policy Ignored, the layout disregards the text's own width, so a long trigger
    // cannot widen the page; the line takes what the row's stretch gives it.
    m_trigger->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cooldown = new PMText(QString(), fonts::font(11), PMTheme::textTertiary, card);
    texts->addWidget(m_trigger);
    texts->addWidget(m_cooldown);
    cardRow->addLayout(texts, 1);
    phraseSection->addWidget(card);
    column->addLayout(phraseSection);

    // The chain of steps.
    auto* actionsSection = new QVBoxLayout;
    actionsSection->setSpacing(8);
    m_actionsCaption = caption(QString(), this);
    actionsSection->addWidget(m_actionsCaption);
    m_chain = new QVBoxLayout;
    m_chain->setSpacing(10);
    actionsSection->addLayout(m_chain);
    column->addLayout(actionsSection);

    // The completion section edits the completion fields only.
    m_completion = new CompletionSection(std::move(services), this);
    // The fields are set before the signal is connected, so filling the section cannot reach the
    // handler and count as an edit.
    m_completion->setFields(model.completion);
    connect(m_completion, &CompletionSection::fieldsChanged, this, [this](const CompletionFields& fields) {
        m_model.completion = fields;
        emit edited();
    });
    column->addWidget(m_completion);

    m_testSlot = new QVBoxLayout;
    m_testSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_testSlot);
    column->addStretch(1);
    // This has to come last: refresh() uses the texts, the completion section and both layouts
    // created above.
    refresh();
}

// The completion section only gets the trigger here. Its fields were loaded in the constructor and
// are not read from the model again, so a change made to them elsewhere would not show.
void ReviewPage::refresh()
{
    m_trigger->setText(quotedTrigger(m_model.phrase.trigger));
    m_cooldown->setText(QString::asprintf("Cooldown %.1fs", m_model.phrase.cooldownSeconds));
    m_completion->setTrigger(m_model.phrase.trigger);
    const std::size_t count = m_model.steps.size();
    // No step or one step gives "ACTION"; three give "ACTIONS (3 STEPS)".
    m_actionsCaption->setText(count < 2 ? QStringLiteral("ACTION") : QStringLiteral("ACTIONS (%1 STEPS)").arg(count));

    // takeAt() hands over the layout item but not its widget, so each is freed on its own.
    // deleteLater() waits for the event loop, and hiding the block first keeps it from showing
    // among the new rows until then.
    while (QLayoutItem* item = m_chain->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These pointers lead into the blocks just given up for deletion. For the same reason a caller
    // must not keep a row from stepRows() across a refresh.
    m_rows.clear();
    m_arrows = 0;
    const SummaryContext host = SummaryContext::current(m_applications.get());
    for (const IndexedStep& indexed : indexedSteps(m_model.steps)) {
        auto* block = new QWidget(this);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(0);
        auto* row = pageCard(12, 0.6, block);
        row->setObjectName(QStringLiteral("stepRow"));
        auto* rowLayout = new QHBoxLayout(row);
        // 14 - 5 leaves 9, and the badge's own 5 brings its visible edge back to 14. The right
        // side has no badge, so it keeps the full 14.
        rowLayout->setContentsMargins(14 - 5, 14 - 5, 14, 14 - 5); // the badge carries its shadow's room
        rowLayout->setSpacing(12 - 5);
        rowLayout->addWidget(stepNumberBadge(indexed.position, true, row));
        auto* iconBox = stepIcon(indexed.step.form, m_applications.get(), row);
        rowLayout->addSpacing(5);
        rowLayout->addWidget(iconBox);
        rowLayout->addWidget(stepTexts(indexed.step.form, host, row), 1);
        blockColumn->addWidget(row);
        m_rows.push_back(row);
        // Positions count from 0. With three steps, positions 0 and 1 get an arrow (1 < 3, 2 < 3)
        // and position 2 does not (3 < 3 fails).
        if (static_cast<std::size_t>(indexed.position) + 1 < count) {
            auto* arrow = new PaintedBox(
                QSize(int(symbols::boxSide(10)), int(symbols::boxSide(10)) + 8),
                [](QPainter& p, const QRectF& r) {
                    symbols::paint(p, QStringLiteral("arrow.down"), r.adjusted(0, 4, 0, -4), 10, QFont::DemiBold,
                        PMTheme::textTertiary);
                },
                block);
            arrow->setObjectName(QStringLiteral("chainArrow"));
            blockColumn->addWidget(arrow, 0, Qt::AlignHCenter);
            ++m_arrows;
        }
        m_chain->addWidget(block);
    }

    // m_testText belongs to the old row's outcome line, so both pointers are cleared together.
    // Without a result in the model they stay null and the slot stays empty.
    if (m_testRow) {
        m_testRow->deleteLater();
        m_testRow = nullptr;
        m_testText = nullptr;
    }
    if (m_model.testResult) {
        auto* row = pageCard(8, 0, this);
        row->setObjectName(QStringLiteral("testRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* line = new TestOutcomeLine(*m_model.testResult, row);
        m_testText = line->text();
        layout->addWidget(line);
        m_testSlot->addWidget(row);
        m_testRow = row;
    }
}

} // namespace pm
