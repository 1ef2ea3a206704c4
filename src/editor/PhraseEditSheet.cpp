#include "editor/PhraseEditSheet.h"

#include "app/WindowContext.h"
#include "base/Clock.h"
#include "core/PhraseStore.h"
#include "design/Accessibility.h"
#include "design/Chrome.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/ScaleFadeEffect.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/ActionStepsPage.h"
#include "editor/PhraseStepPage.h"
#include "editor/ReviewPage.h"
#include "editor/SheetWidgets.h"
#include "editor/TestRun.h"
#include "hud/LevelThrottle.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace pm {
namespace {

QWidget* filled(const QColor& color, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    return w;
}

// The plain confirmation shown when the program gives none of its own.
QWidget* plainConfirmation(const std::function<void()>& close, QWidget* parent)
{
    auto* box = new QWidget(parent);
    a11y::setRole(box, QAccessible::Grouping);
    box->setAccessibleName(QStringLiteral("Phrase saved"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(18);
    column->addStretch(1);
    column->addWidget(new PaintedBox(
                          QSize(112, 112),
                          [](QPainter& p, const QRectF& r) {
                              QPainterPath outer;
                              outer.addEllipse(r);
                              p.fillPath(outer, palette::withAlpha(PMTheme::green, 0.2));
                              QPainterPath inner;
                              inner.addEllipse(r.adjusted(8, 8, -8, -8));
                              p.fillPath(inner, PMTheme::green);
                              symbols::paint(p, QStringLiteral("checkmark"), r, 44, QFont::Bold, QColor(Qt::white));
                          },
                          box),
        0, Qt::AlignHCenter);
    auto* title = new PMText(
        QStringLiteral("Say it. Done."), fonts::font(28, QFont::Bold, FontDesign::rounded), PMTheme::textPrimary, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = new PMText(QStringLiteral("Your phrase is live. Speak it anywhere on your desktop."),
        fonts::font(14), PMTheme::textSecondary, box);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    auto* closeButton = new PMButton(ButtonStyle::primary, QStringLiteral("Close"), box);
    closeButton->setObjectName(QStringLiteral("confirmationClose"));
    QObject::connect(closeButton, &QAbstractButton::clicked, box, close);
    column->addSpacing(6);
    column->addWidget(closeButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// The sheet's outline in its frame: the rounded rectangle, or the plain one.
QPainterPath frameShape(const QRectF& r, bool rounded)
{
    if (rounded)
        return shapes::continuousRoundedRect(r, PhraseEditSheet::cornerRadius);
    QPainterPath path;
    path.addRect(r);
    return path;
}

// The layer over the sheet while the confirmation shows.
class Overlay : public QWidget {
public:
    // It holds the keyboard before the confirmation shows a control (Escape
    // closes from here), but Tab never stops on it: it says nothing.
    Overlay(bool rounded, QWidget* parent) : QWidget(parent), m_rounded(rounded) { setFocusPolicy(Qt::ClickFocus); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(frameShape(QRectF(rect()), m_rounded), palette::withAlpha(PMTheme::windowBackground, 0.95));
    }

private:
    bool m_rounded;
};

// The header and footer bars: the panel colour, with the sheet's top or
// bottom corners rounded in a rounded frame.
class EdgeBar : public QWidget {
public:
    EdgeBar(Qt::Edge edge, const bool& rounded, QWidget* parent) : QWidget(parent), m_edge(edge), m_rounded(rounded) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shape runs past the far edge so only this bar's corners round.
        const double reach = 4 * PhraseEditSheet::cornerRadius;
        const QRectF r(rect());
        const QRectF shape = m_edge == Qt::TopEdge ? r.adjusted(0, 0, 0, reach) : r.adjusted(0, -reach, 0, 0);
        p.fillPath(frameShape(shape, m_rounded), PMTheme::panel);
    }

private:
    Qt::Edge m_edge;
    const bool& m_rounded;
};

// The 1-point hairline border inside the sheet's edge, over its content.
class FrameBorder : public QWidget {
public:
    FrameBorder(const bool& rounded, QWidget* parent) : QWidget(parent), m_rounded(rounded)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_rounded) {
            const QRect r = rect();
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), PMTheme::hairline);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), PMTheme::hairline);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), PMTheme::hairline);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), PMTheme::hairline);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(PMTheme::hairline, 1));
        p.setBrush(Qt::NoBrush);
        const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawPath(shapes::continuousRoundedRect(inside, PhraseEditSheet::cornerRadius - 0.5));
    }

private:
    const bool& m_rounded;
};

// Page changes and the step dots move on the wizard's springs; the
// confirmation comes on a livelier one and leaves on a short ease.
constexpr SpringSpec pageSpring{0.3, 0.85};
constexpr SpringSpec dotSpring{0.3, 0.825};
constexpr SpringSpec confirmationSpring{0.5, 0.7};
constexpr double confirmationOutDuration = 0.25;
constexpr double confirmationHiddenScale = 0.96;

// Shows the confirmation layer at `presence` (0 ... 1); at 1 the layer draws
// itself again, without the effect.
void applyPresence(QWidget* layer, double presence, bool settled)
{
    if (!layer)
        return;
    if (settled && presence >= 1.0) {
        layer->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<ScaleFadeEffect*>(layer->graphicsEffect());
    if (!effect) {
        effect = new ScaleFadeEffect(layer);
        layer->setGraphicsEffect(effect);
    }
    effect->setOpacity(presence);
    effect->setScale(confirmationHiddenScale + (1.0 - confirmationHiddenScale) * presence);
}

} // namespace

QString chooseFolderDialog(QWidget* parent)
{
    // Qt's own dialog rather than the static helper, so that it can take the
    // dark look before it opens.
    QFileDialog dialog(parent, QStringLiteral("Choose Folder"));
    chrome::styleDialog(&dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// The page that was shown, drawn over the new one while it fades out. Clicks
// and keys go to the new page underneath.
class PhraseEditSheet::PageFadeLayer final : public QWidget {
public:
    explicit PageFadeLayer(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void setPicture(const QPixmap& picture) { m_picture = picture; }
    void setOpacity(double opacity)
    {
        m_opacity = std::clamp(opacity, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 0;
};

PhraseEditSheet::PhraseEditSheet(const WindowContext& context, const Phrase& phrase, bool isNew,
    PhraseEditorOptions options, SaveCallback onSave, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_store(context.phrases)
    , m_runner(context.runner)
    , m_options(std::move(options))
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
    , m_model(SheetModel::open(phrase, isNew))
    , m_synthesis(context.synthesis)
    , m_pageSpring(pageSpring, 1.0)
    , m_dotLevels{SpringAnimator(dotSpring, m_model.step == WizardStep::phrase ? 1.0 : 0.0),
          SpringAnimator(dotSpring, m_model.step == WizardStep::actions ? 1.0 : 0.0),
          SpringAnimator(dotSpring, m_model.step == WizardStep::review ? 1.0 : 0.0)}
    , m_confirmationIn(confirmationSpring, 0.0)
    , m_confirmationOut(curves::easeInOut(confirmationOutDuration), 0.0)
{
    setFixedSize(width, height);
    // Keys reach the sheet when it holds focus, but Tab never stops on it.
    setFocusPolicy(Qt::ClickFocus);
    if (!m_options.chooseFolder)
        m_options.chooseFolder = &chooseFolderDialog;
    if (m_options.makeCapture)
        m_capture = m_options.makeCapture(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(hairlineDivider(this));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chrome::styleScrollBars(m_scroll);
    QPalette pal = m_scroll->palette();
    pal.setColor(QPalette::Window, PMTheme::windowBackground);
    m_scroll->setPalette(pal);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(pal);
    column->addWidget(m_scroll, 1);
    m_pageFade = new PageFadeLayer(m_scroll->viewport());
    m_pageFade->setObjectName(QStringLiteral("pageFade"));
    m_pageSpring.setOnFrame([this] { onPageFrame(); });
    for (SpringAnimator& dot : m_dotLevels)
        dot.setOnFrame([this] { m_dots->update(); });
    m_confirmationIn.setOnFrame([this] { onConfirmationFrame(); });
    m_confirmationOut.setOnFrame([this] { onConfirmationFrame(); });

    m_errorStrip = filled(palette::withAlpha(PMTheme::red, 0.12), this);
    auto* errorRow = new QHBoxLayout(m_errorStrip);
    errorRow->setContentsMargins(20, 8, 20, 8);
    m_saveError = new PMText(QString(), fonts::font(12, QFont::Medium), PMTheme::red, m_errorStrip);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    m_saveError->setWrap(true);
    m_saveError->setAnnounced(true);
    errorRow->addWidget(m_saveError, 1);
    m_errorStrip->hide();
    column->addWidget(m_errorStrip);

    column->addWidget(hairlineDivider(this));
    m_footer = buildFooter();
    column->addWidget(m_footer);
    m_border = new FrameBorder(m_rounded, this);
    m_border->setGeometry(rect());
    m_border->raise();

    if (m_capture) {
        // A capture that ends by itself (silence, the time limit) leaves the
        // page and footer to follow.
        connect(m_capture, &TriggerCapturing::recordingChanged, this, [this] { refreshChrome(); });
    }
    if (m_options.levels) {
        m_levels = std::make_unique<LevelThrottle>(
            SystemClock::instance(), QtScheduler::instance(),
            [this](float level) {
                if (m_phrasePage)
                    m_phrasePage->setLevel(level);
            },
            std::chrono::milliseconds(120));
        m_levels->start(m_options.levels);
    }
    // The store's list feeds the duplicate and similarity hints.
    connect(&m_store, &PhraseStore::published, this, [this] {
        if (m_phrasePage)
            m_phrasePage->refresh();
        refreshChrome();
    });
    showPage();
}

PhraseEditSheet::~PhraseEditSheet()
{
    // Stop the levels first: nothing may reach a page being destroyed.
    m_levels.reset();
    endCapture();
    // Gone before the pages, so nothing it says on its way out reaches them.
    if (m_capture) {
        m_capture->disconnect();
        delete m_capture.data();
    }
}

QWidget* PhraseEditSheet::buildHeader()
{
    auto* header = new EdgeBar(Qt::TopEdge, m_rounded, this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new PMText(editorTitle(m_model.isNew), fonts::font(15, QFont::DemiBold), PMTheme::textPrimary, header);
    QFont captionFont = fonts::font(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    m_caption = new PMText(QString(), captionFont, PMTheme::textTertiary, header);
    titles->addWidget(m_title);
    titles->addWidget(m_caption);
    // The titles and the close button share the flexible space equally, so
    // the dots stand in the middle.
    auto* titleBox = new QWidget(header);
    titleBox->setLayout(titles);
    titleBox->setMinimumWidth(220);
    row->addWidget(titleBox);
    row->addStretch(1);
    m_dots = new PaintedBox(
        QSize(8 * 3 + 6 * 2, 8),
        [this](QPainter& p, const QRectF& r) {
            // The current page's gradient comes over the hairline as its dot
            // springs in, and fades as it springs out.
            for (int i = 0; i < 3; ++i) {
                QPainterPath dot;
                const QRectF box(r.left() + i * 14, r.top(), 8, 8);
                dot.addEllipse(box);
                p.fillPath(dot, PMTheme::hairline);
                const double level = std::clamp(dotLevel(i), 0.0, 1.0);
                if (level <= 0.0)
                    continue;
                p.setOpacity(level);
                p.fillPath(dot, PMTheme::accentGradientHorizontal(box));
                p.setOpacity(1.0);
            }
        },
        header);
    m_dots->setObjectName(QStringLiteral("stepDots"));
    row->addWidget(m_dots);
    row->addStretch(1);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    m_close = new SheetButton(
        QSize(28, 28),
        [](QPainter& p, const QRectF& r, const SheetButton&) {
            QPainterPath circle;
            circle.addEllipse(r);
            p.fillPath(circle, PMTheme::raised);
            symbols::paint(p, QStringLiteral("xmark"), r, 10, QFont::Bold, PMTheme::textTertiary);
        },
        header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setToolTip(QStringLiteral("Close"));
    closeRow->addWidget(m_close);
    auto* closeBox = new QWidget(header);
    closeBox->setLayout(closeRow);
    closeBox->setMinimumWidth(220);
    closeRow->setContentsMargins(0, 0, 0, 0);
    row->addWidget(closeBox);
    connect(m_close, &QAbstractButton::clicked, this, &PhraseEditSheet::cancel);
    return header;
}

QWidget* PhraseEditSheet::buildFooter()
{
    auto* footer = new EdgeBar(Qt::BottomEdge, m_rounded, this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(8);
    m_cancel = new PMButton(ButtonStyle::ghost, QStringLiteral("Cancel"), footer);
    row->addWidget(m_cancel);
    row->addStretch(1);
    m_back = new PMButton(ButtonStyle::secondary, QStringLiteral("Back"), footer);
    row->addWidget(m_back);
    m_test = new PMButton(ButtonStyle::secondary, QStringLiteral("Test"), footer);
    m_test->setSymbol(QStringLiteral("play.fill"));
    m_test->setSymbolFont(10, QFont::Bold);
    m_test->setLabelFont(fonts::font(12.5, QFont::DemiBold));
    row->addWidget(m_test);
    m_save = new PMButton(
        ButtonStyle::primary, m_model.isNew ? QStringLiteral("Save phrase") : QStringLiteral("Save changes"), footer);
    row->addWidget(m_save);
    m_next = new PMButton(ButtonStyle::primary, QStringLiteral("Next"), footer);
    m_next->setTrailingSymbol(QStringLiteral("chevron.right"));
    m_next->setSymbolFont(10, QFont::Bold);
    row->addWidget(m_next);
    connect(m_cancel, &QAbstractButton::clicked, this, &PhraseEditSheet::cancel);
    connect(m_back, &QAbstractButton::clicked, this, &PhraseEditSheet::goBack);
    connect(m_next, &QAbstractButton::clicked, this, &PhraseEditSheet::goNext);
    connect(m_test, &QAbstractButton::clicked, this, &PhraseEditSheet::runTest);
    connect(m_save, &QAbstractButton::clicked, this, &PhraseEditSheet::save);
    return footer;
}

bool PhraseEditSheet::canAdvance() const { return m_model.canAdvance(m_store.phrases()); }
bool PhraseEditSheet::canSave() const { return m_model.canSave(m_store.phrases()); }

void PhraseEditSheet::endCapture(bool evenWhenIdle)
{
    // Ending when idle still lets the matcher in and restarts recognition,
    // which Cancel wants and opening a page does not.
    if (m_capture && (evenWhenIdle || m_capture->isRecording()))
        m_capture->stopRecording();
}

double PhraseEditSheet::pageTransition() const { return std::clamp(m_pageSpring.value(), 0.0, 1.0); }

double PhraseEditSheet::dotLevel(int page) const
{
    if (page < 0 || page >= int(m_dotLevels.size()))
        return 0.0;
    return m_dotLevels[std::size_t(page)].value();
}

double PhraseEditSheet::confirmationPresence() const
{
    if (m_overlay)
        return std::clamp(m_confirmationIn.value(), 0.0, 1.0);
    if (m_leaving)
        return std::clamp(m_confirmationOut.value(), 0.0, 1.0);
    return 0.0;
}

void PhraseEditSheet::beginPageTransition()
{
    // Only a page that has been seen fades out; the first page just shows.
    if (!m_scroll->widget() || !isVisible())
        return;
    // The viewport as it looks now, a fade already under way included.
    m_pageFade->setPicture(m_scroll->viewport()->grab());
    m_pageFade->setGeometry(m_scroll->viewport()->rect());
    m_pageFade->setOpacity(1.0);
    m_pageFade->show();
    m_pageSpring.jumpTo(0.0);
    m_pageSpring.setTarget(1.0);
}

void PhraseEditSheet::onPageFrame()
{
    m_pageFade->setOpacity(1.0 - pageTransition());
    if (!m_pageSpring.isAnimating()) {
        m_pageFade->hide();
        m_pageFade->setPicture(QPixmap());
    }
}

void PhraseEditSheet::onConfirmationFrame()
{
    applyPresence(m_overlay, confirmationPresence(), !m_confirmationIn.isAnimating());
    if (m_leaving) {
        applyPresence(m_leaving, confirmationPresence(), false);
        if (!m_confirmationOut.isAnimating())
            m_leaving->deleteLater();
    }
}

void PhraseEditSheet::showPage()
{
    // The capture belongs to the phrase page; any page change ends it.
    endCapture();
    beginPageTransition();
    m_phrasePage = nullptr;
    m_actionsPage = nullptr;
    m_reviewPage = nullptr;
    auto* page = new QWidget;
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, PMTheme::windowBackground);
    page->setPalette(pal);
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 22, 22, 22);
    switch (m_model.step) {
    case WizardStep::phrase:
        m_phrasePage = new PhraseStepPage(m_model, m_store, m_capture, page);
        connect(m_phrasePage, &PhraseStepPage::edited, this, &PhraseEditSheet::refreshChrome);
        column->addWidget(m_phrasePage);
        break;
    case WizardStep::actions: {
        StepFormHost host;
        host.model = &m_model;
        host.applications = m_options.applications;
        host.chooseFolder = m_options.chooseFolder;
        host.desktop = m_options.desktop ? *m_options.desktop : DesktopCommands::current();
        m_actionsPage = new ActionStepsPage(host, page);
        connect(m_actionsPage, &ActionStepsPage::edited, this, &PhraseEditSheet::refreshChrome);
        column->addWidget(m_actionsPage);
        break;
    }
    case WizardStep::review: {
        CompletionServices services{m_options.player, m_synthesis, m_options.soundsFolder};
        m_reviewPage = new ReviewPage(m_model, m_options.applications, services, page);
        connect(m_reviewPage, &ReviewPage::edited, this, &PhraseEditSheet::refreshChrome);
        column->addWidget(m_reviewPage);
        break;
    }
    }
    m_scroll->setWidget(page); // deletes the previous page
    m_scroll->verticalScrollBar()->setValue(0);
    m_pageFade->raise();
    // The keyboard goes into the page, so a screen reader says where it is:
    // the trigger field on the first page, the first control on the others.
    const QString title = QStringLiteral("%1, step %2 of 3").arg(stepName(m_model.step)).arg(int(m_model.step) + 1);
    QWidget* first = nullptr;
    if (m_phrasePage)
        first = m_phrasePage->triggerField()->lineEdit();
    for (QWidget* stop : tabStops())
        if (!first && page->isAncestorOf(stop))
            first = stop;
    a11y::namePage(page, title);
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus();
        a11y::announce(page, title);
    }
    refreshChrome();
}

void PhraseEditSheet::refreshChrome()
{
    const bool idle = m_model.saveState == SaveState::idle;
    const bool review = m_model.step == WizardStep::review;
    m_caption->setText(stepName(m_model.step).toUpper());
    for (int i = 0; i < int(m_dotLevels.size()); ++i)
        m_dotLevels[std::size_t(i)].setTarget(i == static_cast<int>(m_model.step) ? 1.0 : 0.0);
    m_dots->update();
    m_back->setVisible(m_model.step != WizardStep::phrase);
    m_test->setVisible(review);
    m_save->setVisible(review);
    m_next->setVisible(!review);
    const bool advance = canAdvance();
    const bool saveable = canSave();
    m_next->setEnabled(idle && advance);
    m_next->setDisabledLook(!advance);
    m_save->setEnabled(idle && saveable);
    m_save->setDisabledLook(!saveable);
    // Under the confirmation the footer does nothing.
    m_cancel->setEnabled(idle);
    m_back->setEnabled(idle);
    m_test->setEnabled(idle);
    m_close->setEnabled(idle);
    m_errorStrip->setVisible(m_model.saveError.has_value());
    m_saveError->setText(m_model.saveError ? QStringLiteral("Not saved: ") + *m_model.saveError : QString());
}

void PhraseEditSheet::goNext()
{
    if (m_model.saveState != SaveState::idle || !canAdvance() || m_model.step == WizardStep::review)
        return;
    m_model.goNext();
    showPage();
}

void PhraseEditSheet::goBack()
{
    if (m_model.saveState != SaveState::idle || m_model.step == WizardStep::phrase)
        return;
    m_model.goBack();
    showPage();
}

void PhraseEditSheet::runTest()
{
    if (m_model.saveState != SaveState::idle)
        return;
    endCapture();
    // The working copy holds the tested action; nothing is stored.
    m_model.phrase.action = buildAction(m_model.steps);
    // The guard drops a result that arrives after the sheet is gone.
    startTestRun(
        m_runner, m_model.phrase.action, m_model.phrase.postLaunchDelayMs, this, [this](const TestOutcome& outcome) {
            m_model.testResult = outcome;
            if (m_reviewPage)
                m_reviewPage->refresh();
        });
}

void PhraseEditSheet::save()
{
    // Only from idle: a second press, or Return under the confirmation, never
    // stores the phrase again.
    if (m_model.saveState != SaveState::idle || !canSave())
        return;
    endCapture();
    m_model.phrase = m_model.finishedPhrase();
    const Status stored = m_onSave ? m_onSave(m_model.phrase) : failed(QStringLiteral("Nothing stores this phrase."));
    if (!stored) {
        m_model.saveError
            = stored.error().isEmpty() ? QStringLiteral("the phrase file could not be written.") : stored.error();
        refreshChrome();
        return;
    }
    m_model.saveError.reset();
    m_model.saveState = SaveState::ready;
    showConfirmation();
    refreshChrome();
}

void PhraseEditSheet::showConfirmation()
{
    auto* overlay = new Overlay(m_rounded, this);
    overlay->setObjectName(QStringLiteral("confirmationOverlay"));
    overlay->setGeometry(rect());
    auto* layout = new QVBoxLayout(overlay);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<PhraseEditSheet> self(this);
    // Called from inside the confirmation: closing deletes it later.
    auto close = [self] {
        if (self)
            self->closeConfirmation();
    };
    QWidget* content = nullptr;
    if (m_options.makeConfirmation)
        content = m_options.makeConfirmation(
            ConfirmationRequest{m_model.phrase, m_model.steps, m_options.applications, close}, overlay);
    if (!content)
        content = plainConfirmation(close, overlay);
    layout->addWidget(content);
    m_overlay = overlay;
    m_confirmationIn.jumpTo(0.0);
    m_confirmationIn.setTarget(1.0);
    applyPresence(overlay, 0.0, false);
    overlay->show();
    overlay->raise();
    setBehindEnabled(false);
    overlay->setFocus();
    // The confirmation's words, heard wherever the keyboard is.
    a11y::announce(overlay, content->accessibleName());
    // The confirmation's controls come in later (the demonstration's Close
    // at its end): the first to show takes the keyboard from the layer.
    for (QAbstractButton* button : overlay->findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

void PhraseEditSheet::setBehindEnabled(bool enabled)
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != m_overlay && child != m_leaving && child != m_border)
            child->setEnabled(enabled);
}

bool PhraseEditSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && m_overlay && focusWidget() == m_overlay) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && m_overlay->isAncestorOf(button) && button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::TabFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void PhraseEditSheet::closeConfirmation()
{
    if (m_model.saveState == SaveState::idle)
        return;
    m_model.saveState = SaveState::idle;
    if (m_overlay) {
        // It fades out from where it stands, and takes no more clicks.
        if (m_leaving)
            m_leaving->deleteLater();
        const double presence = confirmationPresence();
        m_leaving = m_overlay;
        m_overlay = nullptr;
        m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_confirmationOut.jumpTo(presence);
        m_confirmationOut.setTarget(0.0);
        applyPresence(m_leaving, presence, false);
        setBehindEnabled(true);
        setFocus();
    }
    refreshChrome();
    if (m_onCancel)
        m_onCancel();
}

void PhraseEditSheet::cancel()
{
    if (m_model.saveState != SaveState::idle)
        return;
    endCapture(true);
    if (m_onCancel)
        m_onCancel();
}

std::vector<QWidget*> PhraseEditSheet::tabStops() const
{
    // Tab goes from the page, where the sheet opens, to the header's Close
    // and then the footer, whichever order their widgets were made in (pages
    // are made after the footer): Close comes before Next, not after it.
    // Under the confirmation only its own controls take turns.
    std::vector<std::pair<int, QWidget*>> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(this) || !w->isEnabled() || w->focusProxy()
            || !isAncestorOf(w))
            continue;
        int rank = 2; // the header
        if (m_scroll->isAncestorOf(w))
            rank = w->property(tabsLastOnPage).toBool() ? 1 : 0;
        else if (m_footer->isAncestorOf(w))
            rank = 3;
        if (m_overlay) {
            if (!m_overlay->isAncestorOf(w))
                continue;
            rank = 0;
        }
        stops.emplace_back(rank, w);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> sorted;
    sorted.reserve(stops.size());
    for (const auto& stop : stops)
        sorted.push_back(stop.second);
    return sorted;
}

bool PhraseEditSheet::focusNextPrevChild(bool next)
{
    const std::vector<QWidget*> stops = tabStops();
    if (stops.empty())
        return QWidget::focusNextPrevChild(next);
    const auto count = std::ptrdiff_t(stops.size());
    const auto at = std::find_if(stops.begin(), stops.end(), [](const QWidget* w) { return w->hasFocus(); });
    std::ptrdiff_t index = at == stops.end() ? (next ? -1 : count) : at - stops.begin();
    index = ((index + (next ? 1 : -1)) % count + count) % count;
    QWidget* target = stops[std::size_t(index)];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (m_scroll->isAncestorOf(target))
        m_scroll->ensureWidgetVisible(target);
    return true;
}

void PhraseEditSheet::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_model.saveState != SaveState::idle) {
        // The phrase is stored: Escape does what Close does, Return nothing.
        if (key == Qt::Key_Escape)
            closeConfirmation();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    if (isReturn && event->modifiers() == Qt::NoModifier) {
        if (m_model.step == WizardStep::review)
            save();
        else
            goNext();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhraseEditSheet::setRoundedFrame(bool rounded)
{
    if (rounded == m_rounded)
        return;
    m_rounded = rounded;
    // The confirmation, when one shows, keeps the shape it was made with.
    update();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->update();
}

void PhraseEditSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(frameShape(QRectF(rect()), m_rounded), PMTheme::panel);
}

void PhraseEditSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_border->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
    if (m_leaving)
        m_leaving->setGeometry(rect());
}

} // namespace pm
