#include "onboarding/OnboardingView.h"

#include "app/ListeningControl.h"
#include "app/PermissionManager.h"
#include "base/Preferences.h"
#include "design/Accessibility.h"
#include "design/Chrome.h"
#include "design/PMButton.h"
#include "design/Theme.h"
#include "editor/DesktopCommands.h"
#include "onboarding/HandOver.h"
#include "onboarding/OnboardingFlow.h"
#include "onboarding/OnboardingPages.h"
#include "onboarding/OnboardingParts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace pm {

namespace {

constexpr int footerInset = 24;
constexpr int footerSpacing = 12;

const QColor backgroundTop = palette::srgb(0.04, 0.04, 0.05);
const QColor backgroundBottom = palette::srgb(0.07, 0.07, 0.09);
const QColor footerShade = palette::black(0.35);

struct Confirmation {
    const char* title;
    const char* message;
    const char* cancel;
    const char* proceed;
    QMessageBox::ButtonRole proceedRole;
};

const Confirmation firstConfirmation{"Parlomatic won't work without these",
    "Without Microphone and Speech Recognition, Parlomatic cannot hear your phrases. Nothing will happen when you "
    "speak.",
    "Go back and grant", "Skip anyway", QMessageBox::AcceptRole};
const Confirmation finalConfirmation{"Are you sure?",
    "You can grant these later in Settings → Permissions, but Parlomatic will be silent until you do.",
    "Let me grant them", "Continue without (won't work)", QMessageBox::DestructiveRole};

} // namespace

OnboardingView::OnboardingView(const WindowContext& context, OnboardingOptions options, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = &SystemClock::instance();
    if (!m_options.scheduler)
        m_options.scheduler = &QtScheduler::instance();
    if (!m_options.starters)
        m_options.starters = &starter::hostSet();
    if (!m_options.isAvailable)
        m_options.isAvailable = [desktop = DesktopCommands::current()](
                                    const Action& action) { return desktop.missing(action).isEmpty(); };
    // Only starters this desktop can run are added and shown.
    m_starters = starter::forDesktop(*m_options.starters, m_options.isAvailable);

    m_flow = new OnboardingFlow(m_context.permissions, m_context.listening, *m_options.scheduler,
        {[this] { seedDefaults(); }, [this] { finish(); }}, this);

    m_content = new QWidget(this);
    m_content->setFixedSize(contentSize);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_indicator = new StepIndicator(m_content);
    column->addWidget(m_indicator);

    m_pages = new PageArea(m_content);
    // Only phrases the seeding adds here are shown.
    const StarterSet shown = starter::shownOn(m_starters, m_options.isInstalled);
    m_welcome = new WelcomePage(*m_flow, shown.demoItems, m_options.makeDemo);
    // A damaged preferences file is why the program starts as new: say so,
    // and where the old one is.
    if (const auto kept = m_context.preferences.keptAside()) {
        m_welcome->setNotice(QStringLiteral("Your settings couldn't be read, so Parlomatic starts as new. The old "
                                            "file was kept as %1.")
                                 .arg(QFileInfo(*kept).fileName()));
    }
    m_permissions = new PermissionsPage(*m_flow, m_context.permissions);
    m_ready = new ReadyPage(*m_flow, shown.examples);
    const auto tellSettingsProblem = [this] { m_ready->setSettingsProblem(m_context.preferences.saveProblem()); };
    connect(&m_context.preferences, &Preferences::saveProblemChanged, this, tellSettingsProblem);
    tellSettingsProblem();
    m_pages->addPage(m_welcome);
    m_pages->addPage(m_permissions);
    m_pages->addPage(m_ready);
    column->addWidget(m_pages, 1);

    // The footer lies over the window's width, in the slot the content keeps
    // for it, so that its buttons can use the window's margin beside the
    // content when they need more than the content's width.
    m_footer = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    auto* divider = new QWidget(m_footer);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, Theme::hairline);
    divider->setPalette(line);
    footerColumn->addWidget(divider);
    m_buttons = new QHBoxLayout;
    QHBoxLayout* buttons = m_buttons;
    buttons->setContentsMargins(footerInset, 16, footerInset, 16);
    buttons->setSpacing(footerSpacing);
    m_back = new PMButton(ButtonStyle::secondaryPill, QStringLiteral("Back"), m_footer);
    m_skip = new PMButton(ButtonStyle::secondaryPill, QStringLiteral("Skip for now"), m_footer);
    m_primary = new PMButton(ButtonStyle::siriGradient, QString(), m_footer);
    m_primary->setProminent(true);
    m_back->setObjectName(QStringLiteral("back"));
    m_skip->setObjectName(QStringLiteral("skip"));
    m_primary->setObjectName(QStringLiteral("primary"));
    // Every button keeps the size its label asks for; only the space
    // between them gives.
    for (PMButton* b : {m_back, m_skip, m_primary})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttons->addWidget(m_back);
    buttons->addWidget(m_skip);
    buttons->addStretch(1);
    buttons->addWidget(m_primary);
    footerColumn->addLayout(buttons);
    m_footerSlot = new QWidget(m_content);
    m_footerSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_footerSlot->setFixedHeight(m_footer->sizeHint().height());
    column->addWidget(m_footerSlot);

    connect(m_primary, &QAbstractButton::clicked, m_flow, &OnboardingFlow::pressPrimary);
    connect(m_back, &QAbstractButton::clicked, m_flow, &OnboardingFlow::pressBack);
    connect(m_skip, &QAbstractButton::clicked, m_flow, &OnboardingFlow::pressSkip);
    // Return (and the keypad's Enter) is the primary button's, at every step.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_primary, &QAbstractButton::click);
    }

    connect(m_flow, &OnboardingFlow::changed, this, &OnboardingView::refresh);
    connect(m_flow, &OnboardingFlow::stepChanged, this, &OnboardingView::showStep);
    showStep(0);
    refresh();
}

OnboardingView::~OnboardingView() { m_flow->stopDemoTimer(); }

QMessageBox* OnboardingView::openConfirmation() const
{
    if (m_firstConfirm)
        return m_firstConfirm;
    return m_finalConfirm;
}

void OnboardingView::refresh()
{
    QWidget* const focused = focusWidget();
    m_back->setVisible(m_flow->showsBack());
    m_skip->setVisible(m_flow->showsSkip());
    m_primary->setText(m_flow->primaryTitle());
    m_primary->updateGeometry();
    m_welcome->refresh();
    m_permissions->refresh();
    m_ready->refresh();
    placeFooter();
    syncConfirmations();
    // A Grant button gone with its grant leaves the keyboard on the next
    // Grant still shown, else on the primary button: Qt would hand it on to
    // Back, which a Return then takes back a page.
    if (focused && focused->isHidden() && m_permissions->isAncestorOf(focused)) {
        QWidget* next = m_primary;
        for (int i = 0; PermissionRow* row = m_permissions->row(i); ++i) {
            if (!row->grantButton()->isHidden()) {
                next = row->grantButton();
                break;
            }
        }
        next->setFocus(Qt::OtherFocusReason);
    }
}

void OnboardingView::placeFooter()
{
    // The buttons keep their sizes. When they need more than the content's
    // width less its insets, the row spreads evenly into the window's margin.
    // Skip comes and goes beside Back as the permissions change: its room is
    // kept while Back shows, so Back never moves when it appears.
    int needed = 0;
    int shown = 0;
    for (PMButton* b : {m_back, m_skip, m_primary}) {
        if (b->isHidden() && !(b == m_skip && !m_back->isHidden()))
            continue;
        needed += b->sizeHint().width();
        ++shown;
    }
    needed += std::max(0, shown - 1) * footerSpacing;
    const int beside = std::max(0, (width() - contentSize.width()) / 2);
    const int overflow = std::max(0, needed - (contentSize.width() - 2 * footerInset) + 1) / 2;
    const int inset = beside + footerInset - std::min(overflow, beside + footerInset);
    m_buttons->setContentsMargins(inset, 16, inset, 16);
    m_footer->setGeometry(0, m_content->y() + m_footerSlot->y(), width(), m_footerSlot->height());
}

void OnboardingView::showStep(int step)
{
    const int page = std::clamp(step, 0, 2);
    const bool first = m_shownStep < 0;
    if (m_shownStep == 0 && page != 0)
        m_flow->stopDemoTimer();
    m_shownStep = page;
    m_indicator->setStep(page);
    m_pages->showPage(page, !first);
    // Each page's appearing work, every time it comes on screen.
    if (page == 0)
        m_flow->startDemoTimer();
    else if (page == 1)
        m_flow->permissionsPageShown();
    else
        m_flow->readyPageShown();
    // After Continue or Back the keyboard goes into the new page (its first
    // control, else the primary button), and its title is read.
    if (!first) {
        const QString titles[]
            = {QStringLiteral("Welcome to Parlomatic"), QStringLiteral("Grant a few permissions"), m_ready->title()};
        a11y::enterPage(m_pages->page(page), titles[page], m_primary);
    }
}

void OnboardingView::syncConfirmations()
{
    // A confirmation answered elsewhere closes; one asked for opens.
    auto closeIf = [](QMessageBox*& box, bool shown) {
        if (box && !shown) {
            QMessageBox* gone = std::exchange(box, nullptr);
            gone->close();
        }
    };
    closeIf(m_firstConfirm, m_flow->showsFirstSkipConfirm());
    closeIf(m_finalConfirm, m_flow->showsFinalSkipConfirm());
    if (m_flow->showsFirstSkipConfirm() && !m_firstConfirm)
        m_firstConfirm = confirmation(true);
    if (m_flow->showsFinalSkipConfirm() && !m_finalConfirm)
        m_finalConfirm = confirmation(false);
}

QMessageBox* OnboardingView::confirmation(bool first)
{
    const Confirmation& text = first ? firstConfirmation : finalConfirmation;
    // The question is the box's own text; the title bar, narrow at the box's
    // width, only names the program (a long title is cut there).
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Parlomatic"), QString::fromUtf8(text.title), QMessageBox::NoButton, this);
    chrome::restoreWhenMinimised(box);
    box->setObjectName(first ? QStringLiteral("firstSkipConfirm") : QStringLiteral("finalSkipConfirm"));
    chrome::styleDialog(box);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString::fromUtf8(text.message));
    QPushButton* cancel = box->addButton(QString::fromUtf8(text.cancel), QMessageBox::RejectRole);
    QPushButton* proceed = box->addButton(QString::fromUtf8(text.proceed), text.proceedRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, proceed, first](int) {
        const bool chosen = box->clickedButton() == proceed;
        QMessageBox*& slot = first ? m_firstConfirm : m_finalConfirm;
        if (slot != box)
            return; // closed because the flow moved on
        slot = nullptr;
        if (first)
            m_flow->answerFirstSkip(chosen);
        else
            m_flow->answerFinalSkip(chosen);
    });
    // A question to answer: nothing to minimise or maximise. Set last, as
    // the box sets its own flags while it is being built.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box->open();
    // Of the size it opens at: where the window manager offers maximise
    // whatever the hints say (openbox), a fixed size takes it away.
    box->setFixedSize(box->size());
    return box;
}

void OnboardingView::seedDefaults()
{
    m_ready->setSeedOutcome(
        starter::seedDefaults(m_context.phrases, m_starters, m_options.isInstalled, *m_options.clock));
}

void OnboardingView::finish()
{
    m_flow->stopDemoTimer();
    const HandOver handOver{m_context.preferences, m_context.permissions, m_context.listening, *m_options.scheduler,
        m_context.openSettings, m_options.registerLoginItem};
    handOver.finish();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, backgroundTop);
    background.setColorAt(1, backgroundBottom);
    p.fillRect(rect(), background);
    // The footer's shade reaches the window's edges below and beside it.
    const QPoint footerTop = m_footer->mapTo(this, QPoint(0, 0));
    p.fillRect(QRect(0, footerTop.y(), width(), height() - footerTop.y()), footerShade);
}

void OnboardingView::resizeEvent(QResizeEvent*)
{
    m_content->move((width() - contentSize.width()) / 2, (height() - contentSize.height()) / 2);
    m_content->layout()->activate();
    placeFooter();
}

void OnboardingView::mousePressEvent(QMouseEvent* event)
{
    // The background moves the window, as a title bar would.
    if (event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle()) {
            if (handle->startSystemMove()) {
                event->accept();
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownStep == 0 && !m_flow->demoRunning())
        m_flow->startDemoTimer();
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_flow->stopDemoTimer();
}

} // namespace pm
