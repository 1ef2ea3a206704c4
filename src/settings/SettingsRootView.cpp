/*
 * Lays out the fixed-size settings window: a sidebar with the listening card, one item per tab and
 * the version, beside an area that holds a single page. Choosing an item runs select, which
 * deletes the current page, has the chosen tab build its own and fades a picture of the old page
 * out over it. Sidebar items and tabs share their indexes, and selection and badges both rely on
 * that. Phrase list and permission changes refresh the badges, and the strip above the page
 * follows the preferences' save problem.
 */
#include "settings/SettingsRootView.h"

#include "app/EngineLevelSource.h"
#include "app/PermissionManager.h"
#include "base/Clock.h"
#include "base/Preferences.h"
#include "core/PhraseStore.h"
#include "design/AppIconImage.h"
#include "design/Fonts.h"
#include "design/PMNotSavedStrip.h"
#include "design/PMSidebarItem.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "settings/BasicSettingsTab.h"
#include "settings/ListeningHeroCard.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace pm {

namespace {

constexpr CurveSpec pageFade = curves::easeInOut(0.15);

class Fill final : public QWidget {
public:
    Fill(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// The sidebar's footer line: 2 points short of the sidebar's edges.
class FooterLine final : public QWidget {
public:
    explicit FooterLine(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PMTheme::hairline); }
};

// The application's icon with its accent glow.
class HeaderIcon final : public QWidget {
public:
    static constexpr int side = 30;
    static constexpr int room = 8;
    explicit HeaderIcon(QWidget* parent) : QWidget(parent), m_icon(new AppIconImage(QStringLiteral("app"), this))
    {
        // A widget cannot paint outside its own rectangle, so the glow gets 8 points of room on
        // each side: 30 + 2 × 8 = 46 points square.
        setFixedSize(side + 2 * room, side + 2 * room);
        m_icon->setGeometry(room, room, side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        shapes::paintShadow(painter, shapes::continuousRoundedRect(QRectF(room, room, side, side), 7),
            palette::withAlpha(PMTheme::accent, 0.35), 6, {0, 2});
    }

private:
    AppIconImage* m_icon;
};

// The previous page's picture over the new one, fading out.
class FadeOverlay final : public QWidget {
public:
    FadeOverlay(const QPixmap& picture, AnimationClock* clock, QWidget* parent)
        : QWidget(parent)
        , m_picture(picture)
        , m_opacity(pageFade, 1.0, clock)
    {
        // Clicks go through the fading picture to the new page below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Repaints while the fade runs and removes the overlay once it has ended. The removal is
        // deferred because this handler is called by m_opacity, a member that an immediate delete
        // would destroy in the middle of its own call. The handler is set before the target, so it
        // is in place when the fade starts.
        m_opacity.setOnFrame([this] {
            if (m_opacity.isAnimating())
                update();
            else
                deleteLater();
        });
        m_opacity.setTarget(0.0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(std::clamp(m_opacity.value(), 0.0, 1.0));
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    CurveAnimator m_opacity;
};

// The page area: the window background; the page fills it.
class PageArea final : public QWidget {
public:
    explicit PageArea(QWidget* parent) : QWidget(parent) {}
    // Called after each resize if set. The area has no layout, so its owner places the page
    // through this.
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PMTheme::windowBackground); }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

} // namespace

SettingsRootView::SettingsRootView(const WindowContext& context, QWidget* parent)
    : SettingsRootView(context, makeSettingsTabs(context), parent)
{
}

SettingsRootView::SettingsRootView(
    const WindowContext& context, SettingsTabs tabs, QWidget* parent, AnimationClock* animationClock)
    : QWidget(parent)
    , m_context(context)
    , m_tabs(std::move(tabs))
    , m_clock(animationClock)
    , m_levels(std::make_unique<EngineLevelSource>(context.engine))
{
    // The window has one size, so the layout below shares out fixed dimensions: the sidebar and
    // divider have set widths and the page column takes the rest.
    setFixedSize(windowWidth, windowHeight);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, PMTheme::windowBackground);
    dark.setColor(QPalette::WindowText, PMTheme::textPrimary);
    setPalette(dark);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto* divider = new Fill(PMTheme::hairline, this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    auto* area = new PageArea(this);
    // The page and the fading picture are in no layout and are fitted to the area by hand. Either
    // can be absent: there is no page before the first select, and no picture unless a fade was
    // started.
    area->onResize = [this] {
        if (m_page)
            m_page->setGeometry(m_pageArea->rect());
        if (m_fade)
            m_fade->setGeometry(m_pageArea->rect());
    };
    m_pageArea = area;
    // A preference change that could not be written says so above every
    // page, until one is written.
    auto* pageColumn = new QVBoxLayout;
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    m_notSaved = new PMNotSavedStrip(this);
    pageColumn->addWidget(m_notSaved);
    pageColumn->addWidget(m_pageArea, 1);
    row->addLayout(pageColumn, 1);
    const auto showProblem = [this] { m_notSaved->setProblem(m_context.preferences.saveProblem()); };
    connect(&m_context.preferences, &Preferences::saveProblemChanged, this, showProblem);
    // The signal reports only later changes, so a problem that already exists is shown by this
    // first call.
    showProblem();

    // The badges follow the phrase list and the permissions while the window exists.
    m_context.phrases.subscribe(this, [this](const QList<Phrase>&) { refreshBadges(); });
    connect(&m_context.permissions, &PermissionManager::changed, this, &SettingsRootView::refreshBadges);

    // Comes last because select builds the page inside m_pageArea and marks the chosen entry in
    // m_items. Without tabs the area stays empty.
    if (!m_tabs.empty())
        select(0);
}

// Child widgets left to QWidget's own destructor would go only after this class's members, m_tabs
// among them, had been destroyed. Deleting the picture and the page here reverses that order.
SettingsRootView::~SettingsRootView()
{
    // Pages go before the tabs and services they were built from.
    delete m_fade;
    delete m_page;
}

QWidget* SettingsRootView::buildSidebar()
{
    auto* sidebar = new Fill(PMTheme::panel, this);
    sidebar->setFixedWidth(sidebarWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header; the icon's glow room is taken off the insets.
    auto* header = new QHBoxLayout;
    // The visible icon ends up 16 points from the left: 16 − 8 = 8 of margin plus 8 of glow room.
    // Top and bottom work the same way with 10 + 8 and 6 + 8. The right margin stays whole because
    // the icon is not on that side.
    header->setContentsMargins(16 - HeaderIcon::room, 18 - HeaderIcon::room, 16, 14 - HeaderIcon::room);
    // The glow room at the icon's right supplies 8 of the 10 points before the names, so the
    // spacing adds only 2.
    header->setSpacing(10 - HeaderIcon::room);
    header->addWidget(new HeaderIcon(sidebar), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new PMText(QStringLiteral("Parlomatic"), fonts::font(14, QFont::DemiBold, FontDesign::rounded),
        PMTheme::textPrimary, sidebar));
    names->addWidget(new PMText(QStringLiteral("Say it. Done."), fonts::font(10), PMTheme::textTertiary, sidebar));
    header->addLayout(names);
    header->addStretch(1);
    column->addLayout(header);

    // The card's shadow room is taken off its inset.
    auto* hero = new QHBoxLayout;
    // Gives margins of 4 points, which with the card's own 8 of shadow room put its visible edge
    // 12 points in.
    hero->setContentsMargins(12 - 8, 0, 12 - 8, 0);
    m_hero = new ListeningHeroCard(
        m_context.listening, m_levels.get(), SystemClock::instance(), QtScheduler::instance(), sidebar, m_clock);
    hero->addWidget(m_hero);
    column->addLayout(hero);

    auto* items = new QVBoxLayout;
    items->setContentsMargins(10, 16 - 10, 10, 0); // the card's shadow room below it counts
    items->setSpacing(4);
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const SettingsTab& tab = *m_tabs[i];
        auto* item = new PMSidebarItem(tab.symbolName(), tab.title(), tab.badge(), false, sidebar);
        // The index is captured by value, so each item keeps selecting the tab it was made for;
        // the third item calls select(2).
        connect(item, &QAbstractButton::clicked, this, [this, i] { select(int(i)); });
        m_items.push_back(item);
        items->addWidget(item);
    }
    column->addLayout(items);
    column->addStretch(1);

    auto* footer = new QVBoxLayout;
    // The line and the version row need different insets. The layout takes the line's 14 − 12 = 2
    // points, and the version row adds 12 of its own to reach 14.
    footer->setContentsMargins(14 - 12, 0, 14 - 12, 14);
    footer->setSpacing(6);
    footer->addWidget(new FooterLine(sidebar));
    auto* versionRow = new QHBoxLayout;
    versionRow->setContentsMargins(12, 10, 12, 0);
    versionRow->addStretch(1);
    m_version = new PMText(
        versionText(), fonts::font(10, QFont::Medium, FontDesign::rounded), PMTheme::textTertiary, sidebar);
    versionRow->addWidget(m_version);
    footer->addLayout(versionRow);
    column->addLayout(footer);
    return sidebar;
}

// An empty version falls back to 1.0, giving "v1.0"; "2.3" gives "v2.3".
QString SettingsRootView::versionLabel(const QString& shortVersion)
{
    return QStringLiteral("v") + (shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion);
}

QString SettingsRootView::versionText() const { return versionLabel(QCoreApplication::applicationVersion()); }

// Asks each tab for its badge again rather than using what the notification carried, so one method
// serves both the phrase list and the permissions.
void SettingsRootView::refreshBadges()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setBadge(m_tabs[i]->badge());
}

void SettingsRootView::select(int index)
{
    // Choosing the tab already shown does nothing, so its page is not rebuilt and keeps its state,
    // such as typed text.
    if (index < 0 || index >= int(m_tabs.size()) || index == m_selected)
        return;
    QPixmap previous;
    // The picture has to be taken before the page is deleted. With no old page, as on the first
    // select, or with the window not visible, it stays null and no fade is started.
    if (m_page && isVisible())
        previous = m_page->grab();
    delete m_page;
    m_selected = index;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(int(i) == index);
    m_page = m_tabs[std::size_t(index)]->buildPage(m_pageArea);
    // A tab may return no page. The area then stays bare, though the old page's picture still
    // fades out.
    if (m_page) {
        m_page->setGeometry(m_pageArea->rect());
        // A child created after its parent became visible stays hidden until it is shown itself.
        m_page->show();
    }
    if (!previous.isNull())
        startFade(previous);
}

void SettingsRootView::startFade(const QPixmap& previous)
{
    // A fade still running is cut off, so quick changes of tab do not stack pictures on top of
    // each other.
    delete m_fade;
    m_fade = new FadeOverlay(previous, m_clock, m_pageArea);
    m_fade->setGeometry(m_pageArea->rect());
    m_fade->show();
    m_fade->raise();
}

} // namespace pm
