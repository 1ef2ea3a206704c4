/*
 * Builds the last onboarding step, which tells the user whether listening will work and what
 * became of the starter phrases. Everything variable is set in refresh(), from three inputs: the
 * flow's required permissions, the stored seed outcome and the stored settings problem. The two
 * setters store their value and call refresh() themselves, while a change of permissions needs a
 * call from outside. The example rows are built once in the constructor and afterwards only shown
 * or hidden as a group.
 */
#include "design/PMText.h"
#include "design/SymbolView.h"
#include "design/Theme.h"
#include "onboarding/OnboardingFlow.h"
#include "onboarding/OnboardingPages.h"
#include "onboarding/OnboardingParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

using onboarding::gap;
using onboarding::typeface;

namespace {

constexpr int exampleWidth = 320;

// One example phrase in quotation marks on the left, with what it does on the right; it takes no
// mouse input.
class Example final : public QWidget {
public:
    Example(const ExampleRow& example, QWidget* parent) : QWidget(parent)
    {
        setFixedWidth(exampleWidth);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(8);
        row->addWidget(new SymbolView(QStringLiteral("quote.bubble"), 11, QFont::Normal, Theme::textSecondary, this));
        row->addWidget(
            new PMText(QStringLiteral("\"%1\"").arg(example.phrase), typeface(13), Theme::textPrimary, this));
        row->addStretch(1);
        row->addWidget(new PMText(example.label, typeface(11), Theme::textSecondary, this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        onboarding::paintRow(p, QRectF(rect()), 10, Theme::fill, Theme::hairline);
    }
};

// The ready line: the starter set named only when every starter was saved.
QString readyLine(const std::optional<starter::SeedOutcome>& seed)
{
    // No outcome yet counts as success, so the page reads sensibly before setSeedOutcome is
    // called.
    if (!seed || (seed->failed == 0 && seed->added > 0))
        return QStringLiteral("We added a starter set of phrases. Edit or remove them any time in Settings.");
    // Nothing failed and nothing was added, as when seeding was skipped because the list already
    // had phrases.
    if (seed->failed == 0)
        return QStringLiteral("Your phrases are as you left them. Edit them any time in Settings.");
    // The reason is joined on after the arg() calls below, so a percent sign in an error text is
    // not taken for a placeholder.
    const QString why = seed->reason.isEmpty() ? QString() : QStringLiteral(" ") + seed->reason;
    if (seed->added == 0)
        return QStringLiteral("The starter phrases could not be saved.") + why
            + QStringLiteral(" Add phrases in Settings once that is fixed.");
    // The total counts attempts only: 9 added and 1 failed gives "Only 9 of 10". Applications that
    // are not installed are in neither number.
    return QStringLiteral("Only %1 of %2 starter phrases could be saved.")
               .arg(seed->added)
               .arg(seed->added + seed->failed)
        + why + QStringLiteral(" Add the others in Settings once that is fixed.");
}

QBrush readyFill(bool granted, const QRectF& bounds)
{
    return granted ? QBrush(Theme::gradient(bounds)) : QBrush(Theme::amber);
}

} // namespace

ReadyPage::ReadyPage(OnboardingFlow& flow, const QList<ExampleRow>& examples, QWidget* parent)
    : QWidget(parent)
    , m_flow(flow)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(gap(28, this));
    m_symbol = new SymbolView(QStringLiteral("sparkles"), 44, QFont::Normal, Theme::amber, this);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addWidget(gap(18, this));
    m_title = new PMText(QString(), typeface(22, QFont::DemiBold, true), Theme::textPrimary, this);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(gap(10, this));
    m_line = onboarding::centredLines(QString(), this);
    auto* lineBox = new QHBoxLayout;
    lineBox->setContentsMargins(24, 0, 24, 0);
    lineBox->addWidget(m_line);
    column->addLayout(lineBox);

    m_examples = new QWidget(this);
    auto* rows = new QVBoxLayout(m_examples);
    // The 20 pixel gap above the examples belongs to their container, so it disappears with them
    // when they are hidden.
    rows->setContentsMargins(0, 20, 0, 0);
    rows->setSpacing(6);
    for (const ExampleRow& example : examples) {
        auto* row = new Example(example, m_examples);
        rows->addWidget(row, 0, Qt::AlignLeft);
        m_rows.push_back(row);
    }
    column->addWidget(m_examples, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh();
}

QString ReadyPage::title() const { return m_title->text(); }
QString ReadyPage::symbol() const { return m_symbol->name(); }
// isHidden() reflects the explicit show or hide of this widget, so the answer is right even while
// the page or window is not on screen; isVisible() would then be false.
bool ReadyPage::showsExamples() const { return !m_examples->isHidden(); }

// Safe to repeat, since the line is built anew each time and not added to the old text.
void ReadyPage::refresh()
{
    const bool granted = m_flow.requiredGranted();
    m_symbol->setName(granted ? QStringLiteral("sparkles") : QStringLiteral("exclamationmark.triangle.fill"));
    // The gradient is laid over the symbol's size hint and not its geometry, which the layout may
    // not have set yet.
    m_symbol->setBrush(readyFill(granted, QRectF(QPointF(0, 0), QSizeF(m_symbol->sizeHint()))));
    m_title->setText(granted ? QStringLiteral("You're ready") : QStringLiteral("Open without listening"));
    // The same test as the first case of readyLine(), so the examples appear just when the text
    // says a starter set was added. Keep the two alike.
    const bool seeded = !m_seed || (m_seed->failed == 0 && m_seed->added > 0);
    QString line = granted ? readyLine(m_seed)
                           : QStringLiteral("Parlomatic will open but won't respond to voice. Head to Settings → "
                                            "Permissions when you're ready to grant access.");
    // Without the permissions, the phrases are mentioned only if some could not be saved; the
    // success wording would distract from the warning.
    if (!granted && m_seed && m_seed->failed > 0)
        line += QStringLiteral(" ") + readyLine(m_seed);
    if (!m_settingsProblem.isEmpty())
        line += QStringLiteral(" Your settings could not be saved, so Parlomatic will ask again at its next start: ")
            + m_settingsProblem;
    m_line->setText(line);
    // The examples are starters: shown only when they were saved.
    m_examples->setVisible(granted && seeded);
}

// An empty problem removes the sentence again.
void ReadyPage::setSettingsProblem(const QString& problem)
{
    m_settingsProblem = problem;
    refresh();
}

void ReadyPage::setSeedOutcome(const starter::SeedOutcome& outcome)
{
    m_seed = outcome;
    refresh();
}

} // namespace pm
