// The settings window offscreen: its frame, sidebar, badges, tab switching
// and the listening card, on a coordinator of fakes.

#include "SettingsHarness.h"
#include "design/AnimationClock.h"
#include "design/PMInlineToggle.h"
#include "design/PMNotSavedStrip.h"
#include "design/PMSidebarItem.h"
#include "design/PMText.h"
#include "design/Theme.h"
#include "feedback/FeedbackPage.h"
#include "hud/SiriEqualizer.h"
#include "settings/BasicSettingsTab.h"
#include "settings/FeedbackTab.h"
#include "settings/ListeningHeroCard.h"
#include "settings/PMSettingsTab.h"
#include "settings/SettingsPageFrame.h"
#include "settings/SettingsRootView.h"
#include "settings/TabFakes.h"

#include <QDir>
#include <QPointer>
#include <QtTest/QTest>

namespace pm::test {
namespace {

// Opens the real settings window over the harness's fakes. A test sets the fakes it needs first,
// then calls open() and owns the view it gets.
class SettingsWindowTest : public SettingsHarness {
protected:
    std::unique_ptr<SettingsRootView> open(QList<Phrase> phrases = {})
    {
        // Comes before context(), which refers to the coordinator. The pump() after show() runs
        // the queued events, so callers find the window laid out.
        make(std::move(phrases));
        auto view = std::make_unique<SettingsRootView>(context());
        view->show();
        pump();
        return view;
    }
    static QStringList badges(const SettingsRootView& view)
    {
        QStringList all;
        // One entry per tab in the sidebar's order, blanks included, so a position in the list
        // stands for a tab.
        for (const PMSidebarItem* item : view.sidebarItems())
            all << item->badge();
        return all;
    }
};

TEST_F(SettingsWindowTest, OpensAt960By680OnThePhrasesPageWithTheSixTabs)
{
    const auto view = open();
    EXPECT_EQ(view->size(), QSize(960, 680));
    QStringList titles;
    for (const PMSidebarItem* item : view->sidebarItems())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{"Phrases", "General", "Advanced", "Permissions", "About", "Feedback"}));
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_TRUE(view->sidebarItems().front()->isSelected());
    ASSERT_NE(view->currentPage(), nullptr);
    EXPECT_EQ(view->currentPage()->geometry(), QRect(0, 0, 719, 680)) << "the page takes the rest of the window";
    EXPECT_EQ(view->currentPage()->mapTo(view.get(), QPoint(0, 0)), QPoint(241, 0));
}

// A switch that moves but whose change never reaches the disk says so over
// every page, until a change is written again.
TEST_F(SettingsWindowTest, APreferenceThatCannotBeSavedSaysSoOverEveryPage)
{
    const auto view = open();
    const PMNotSavedStrip* strip = view->notSavedStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible());
    view->select(1); // General
    pump();
    // The second switch: "Play sound on match" (the first starts at login).
    const auto soundSwitch = [&] { return view->currentPage()->findChildren<PMInlineToggle*>().value(1); };
    // The switch is looked up at every use because each selection builds a new page, and a pointer
    // kept from the old one would dangle. With fewer than two switches the lookup gives null,
    // which is caught here.
    ASSERT_NE(soundSwitch(), nullptr);

    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    // Any file has to go first: a folder cannot be made at a path that a file holds.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file)); // the file replaced by a folder
    QTest::mouseClick(soundSwitch(), Qt::LeftButton);
    pump();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->text()->text(),
        QStringLiteral("Not saved: Could not write %1: it is a folder. Move it away, then try again.").arg(file))
        << strip->text()->text().toStdString();
    view->select(3);
    pump();
    EXPECT_TRUE(strip->isVisible()) << "only the page changed, not what is on disk";
    // The strip takes its height from the top of the page's area instead of covering the page.
    EXPECT_GT(view->currentPage()->mapTo(view.get(), QPoint(0, 0)).y(), 0) << "the page sits below it";

    // Clearing the path does not by itself hide the strip. The second click causes a new write,
    // and it is the success of that write that takes the strip away.
    ASSERT_TRUE(QDir(file).removeRecursively());
    view->select(1);
    pump();
    QTest::mouseClick(soundSwitch(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(strip->isVisible());
    // A plain file where the folder was shows that the change reached the disk.
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(SettingsWindowTest, TheFeedbackTabHandsItsMailFallbackToTheWindowsOpener)
{
    make({});
    // Declared ahead of the tabs, so it outlives the page that keeps a pointer to it.
    FakeOpener opener;
    WindowContext withOpener = context();
    withOpener.opener = &opener;
    const SettingsTabs tabs = makeSettingsTabs(withOpener);
    // The cast gives null when the last tab is of another type. The pointer is only borrowed; the
    // tabs own the page.
    auto* feedback = dynamic_cast<FeedbackTab*>(tabs.back().get());
    ASSERT_NE(feedback, nullptr) << "the feedback tab is the last";
    EXPECT_EQ(feedback->environment().opener, &opener);
}

TEST_F(SettingsWindowTest, RendersTheSettingsPaletteAndTheSidebarsParts)
{
    const auto view = open();
    const QImage image = render(*view, QStringLiteral("settings-window-empty"));
    // The sample points avoid the widgets: x 4 lies left of the items, which start at 10, and x
    // 240 is the single column between the sidebar and the page.
    EXPECT_COLOR_NEAR(image.pixelColor(4, 400), PMTheme::panel, 2) << "sidebar";
    EXPECT_COLOR_NEAR(image.pixelColor(240, 400), PMTheme::hairline, 2) << "the dividing line";
    EXPECT_COLOR_NEAR(image.pixelColor(241 + 200, 8), PMTheme::panel, 2) << "the page's header bar";
    EXPECT_COLOR_NEAR(image.pixelColor(241 + 700, 600), PMTheme::windowBackground, 2) << "the page's background";

    // The footer's line stops 2 points short of the sidebar's edges.
    const int footerY = view->mapFromGlobal(view->heroCard()->mapToGlobal(QPoint(0, 0))).y();
    int lineY = -1;
    // Searches upwards from the window's last row in a column near the sidebar's middle, and stops
    // at the top of the listening card. If no line is found, lineY stays -1 and the assertion
    // below fails before any pixel is read with it.
    for (int y = 679; y > footerY; --y)
        if (colorDistance(image.pixelColor(120, y), PMTheme::hairline) <= 2) {
            lineY = y;
            break;
        }
    ASSERT_GT(lineY, 600) << "the footer's line is near the bottom";
    // The sidebar's columns run from 0 to 239. The line covers 2 to 237, so columns 1 and 238 must
    // still show the panel's colour.
    EXPECT_COLOR_NEAR(image.pixelColor(2, lineY), PMTheme::hairline, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(237, lineY), PMTheme::hairline, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(1, lineY), PMTheme::panel, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(238, lineY), PMTheme::panel, 2);

    // The items sit 10 points in, 4 apart, in order.
    const auto& items = view->sidebarItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QRect r(items[i]->mapTo(view.get(), QPoint(0, 0)), items[i]->size());
        EXPECT_EQ(r.left(), 10);
        // QRect's right() is the last column inside: 10 + 220 - 1 = 229, which leaves 10 free on
        // the right as well.
        EXPECT_EQ(r.right(), 229);
        if (i > 0) {
            const QRect above(items[i - 1]->mapTo(view.get(), QPoint(0, 0)), items[i - 1]->size());
            // bottom() is the last row inside, hence the extra 1: with an item ending at row 29
            // and the next starting at row 34, the gap is 34 - 29 - 1 = 4.
            EXPECT_EQ(r.top() - above.bottom() - 1, 4);
        }
    }
}

TEST_F(SettingsWindowTest, BadgesCountEveryPhraseAndFlagAMissingPermission)
{
    struct Case {
        const char* name;
        int phrases;
        bool someDisabled;
        bool canPost;
        QString phrasesBadge;
        QString permissionsBadge;
    };
    for (const Case& c : {
             Case{"none, all granted", 0, false, true, "", ""},
             Case{"one", 1, false, true, "1", ""},
             Case{"forty-two, half of them disabled, no posting", 42, true, false, "42", "!"},
         }) {
        SCOPED_TRACE(c.name);
        // Set before the window opens, because this test reads the badges as they are at the start
        // and never refreshes the permissions.
        permissions.canPost = c.canPost;
        // The view lives for one round only, so it is gone before the next open() calls make()
        // again.
        const auto view = open(numberedPhrases(c.phrases, c.someDisabled));
        // The badge counts disabled phrases too: with 21 of the 42 switched off it still reads 42.
        // Tabs other than Phrases and Permissions have none.
        EXPECT_EQ(badges(*view), (QStringList{c.phrasesBadge, "", "", c.permissionsBadge, "", ""}));
        const QImage image = render(*view, QStringLiteral("settings-window-badges-%1").arg(c.phrases));
        (void)image;
    }
}

TEST_F(SettingsWindowTest, BadgesFollowTheStoreAndThePermissionsWhileOpen)
{
    const auto view = open({phrase(QStringLiteral("copy"))});
    EXPECT_EQ(view->sidebarItems()[0]->badge(), "1");
    // There is no pump() between a change and its check here, so the badge must be right by the
    // time the call returns.
    store->add(phrase(QStringLiteral("paste")));
    EXPECT_EQ(view->sidebarItems()[0]->badge(), "2");
    store->remove(store->phrases().front().id);
    // The front is read anew because the first removal moved the other phrase there. With none
    // left the badge is blank, not "0".
    store->remove(store->phrases().front().id);
    EXPECT_EQ(view->sidebarItems()[0]->badge(), "");

    EXPECT_EQ(view->sidebarItems()[3]->badge(), "");
    // Anything short of granted raises the flag, including a permission that was never asked for.
    for (const auto status : {PermissionStatus::denied, PermissionStatus::notRequested, PermissionStatus::restricted}) {
        permissions.speech = status;
        // Writing to the fake only changes what it will answer; refresh() makes the manager ask
        // again.
        coordinator->permissionManager().refresh();
        EXPECT_EQ(view->sidebarItems()[3]->badge(), "!") << permissionStatusName(status).toStdString();
    }
    permissions.speech = PermissionStatus::granted;
    coordinator->permissionManager().refresh();
    EXPECT_EQ(view->sidebarItems()[3]->badge(), "");
}

TEST_F(SettingsWindowTest, APageIsBuiltAfreshAtEachSelectionAndTheOldOneGoes)
{
    const auto view = open();
    // A QPointer turns null when its object is deleted, which is how the test sees a page go. The
    // deletion may be posted for later, so pump() has to run before the pointer is checked.
    QPointer<QWidget> phrasesPage = view->currentPage();
    QTest::mouseClick(view->sidebarItems()[1], Qt::LeftButton);
    pump();
    EXPECT_EQ(view->selectedIndex(), 1);
    EXPECT_TRUE(phrasesPage.isNull()) << "the phrases page was thrown away";
    QPointer<QWidget> general = view->currentPage();
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(view->sidebarItems()[1]->isSelected());
    EXPECT_FALSE(view->sidebarItems()[0]->isSelected());

    // The selected tab again changes nothing.
    QTest::mouseClick(view->sidebarItems()[1], Qt::LeftButton);
    pump();
    // The same object is still there, so a click on the open tab did not rebuild the page and lose
    // what was in it.
    EXPECT_EQ(view->currentPage(), general.data());

    // Away and back with no events run in between: the General page must still be a new one, and
    // the earlier one must be deleted once events run.
    QTest::mouseClick(view->sidebarItems()[0], Qt::LeftButton);
    QTest::mouseClick(view->sidebarItems()[1], Qt::LeftButton);
    pump();
    EXPECT_TRUE(general.isNull());
    EXPECT_NE(view->currentPage(), nullptr);
}

// Each tab shows its own page frame, seen once the cross-fade from the
// previous page has ended: a window that showed one page for every tab, or a
// render taken while the old page still covers the new, fails here.
TEST_F(SettingsWindowTest, EveryTabShowsItsOwnPageFrame)
{
    ManualAnimationClock clock;
    // Installed before the window opens, so its animations run on the hand-driven clock, and
    // declared before the view, so both outlive it.
    ScopedAnimationClock scoped{clock};
    const auto view = open();
    const std::vector<PMSettingsTab> order(settingsTab::allCases().begin(), settingsTab::allCases().end());
    ASSERT_EQ(view->sidebarItems().size(), order.size());
    QStringList titles;
    QImage previous;
    QRect previousTitle;
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(settingsTab::rawValue(order[i]).toStdString());
        // In the first round this selects the tab that is already open, so the page from open() is
        // the one examined.
        view->select(int(i));
        pump();
        // Time stands still until it is moved here, by more than the cross-fade needs. The pump()
        // before it runs what the selection queued, the one after it what the end of the fade
        // queued.
        clock.advance(std::chrono::milliseconds(1000));
        pump();
        auto* frame = qobject_cast<SettingsPageFrame*>(view->currentPage());
        // The page may be the frame itself or hold it somewhere inside.
        if (!frame)
            frame = view->currentPage()->findChild<SettingsPageFrame*>();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isVisible());
        titles << frame->titleView()->text();
        EXPECT_FALSE(frame->titleView()->text().isEmpty());
        EXPECT_EQ(frame->titleView()->text(), settingsTab::pageTitle(order[i]));
        EXPECT_FALSE(frame->descriptionView()->text().isEmpty());
        if (order[i] != PMSettingsTab::phrases) // which counts its phrases there itself
            EXPECT_EQ(frame->descriptionView()->text(), settingsTab::description(order[i]));
        const QImage image = render(*view, QStringLiteral("settings-window-tab-%1").arg(settingsTab::title(order[i])));
        EXPECT_COLOR_NEAR(image.pixelColor(241 + 5, 5), PMTheme::panel, 2);
        // What is drawn in the header is this page's title, not the last one's.
        const QRect title(frame->titleView()->mapTo(view.get(), QPoint(0, 0)), frame->titleView()->size());
        if (!previous.isNull()) {
            // Covers both titles' areas, so what is left of a longer old title is looked at too.
            const QRect both = title.united(previousTitle);
            // Counts the pixels that clearly changed: each comparison adds 0 or 1, and a colour
            // distance of up to 60 is ignored. More than 20 such pixels are needed, as the two
            // titles are different words.
            int differing = 0;
            for (int y = both.top(); y <= both.bottom(); ++y)
                for (int x = both.left(); x <= both.right(); ++x)
                    differing += colorDistance(image.pixelColor(x, y), previous.pixelColor(x, y)) > 60;
            EXPECT_GT(differing, 20) << "the header still shows the previous page";
        }
        // Kept for the next round; the first has nothing to compare with and skips the check.
        previous = image;
        previousTitle = title;
    }
    // removeDuplicates() keeps the order of what remains, so the lists are equal only if no title
    // came up twice.
    QStringList distinct = titles;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct, titles) << "two tabs showed the same page";
}

TEST_F(SettingsWindowTest, ThePageFrameHasItsInsetsAndItsLine)
{
    make();
    SettingsPageFrame frame(QStringLiteral("General"), QStringLiteral("Startup, feedback, and behavior preferences."));
    frame.resize(719, 680);
    frame.show();
    pump();
    const QImage image = render(frame, QStringLiteral("settings-page-frame"));
    const QRect title(frame.titleView()->mapTo(&frame, QPoint(0, 0)), frame.titleView()->size());
    EXPECT_EQ(title.left(), 22);
    EXPECT_EQ(title.top(), 16);
    const QRect description(frame.descriptionView()->mapTo(&frame, QPoint(0, 0)), frame.descriptionView()->size());
    // One empty row lies between the title and the description.
    EXPECT_EQ(description.top() - title.bottom() - 1, 1);
    // Rows count from 0, so the header's height is also the number of the first row below it,
    // where the line is drawn.
    const int lineY = frame.header()->height();
    // bottom() + 1 is the first row under the description; 16 more rows match the space above the
    // title.
    EXPECT_EQ(lineY, description.bottom() + 1 + 16);
    EXPECT_COLOR_NEAR(image.pixelColor(0, lineY), PMTheme::hairline, 2);
    // Column 718 is the last of 719: this line runs from edge to edge, unlike the one in the
    // sidebar's footer.
    EXPECT_COLOR_NEAR(image.pixelColor(718, lineY), PMTheme::hairline, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(300, lineY - 2), PMTheme::panel, 2);
    EXPECT_EQ(frame.titleView()->font().pixelSize(), 18);
}

} // namespace
} // namespace pm::test
