// The onboarding window's content offscreen: each page rendered to PNG with
// a few pixel and layout checks, the keyboard and the skip confirmations,
// and the hand-over at the end.

#include "app/PreferenceCatalog.h"
#include "base/Logger.h"
#include "base/Preferences.h"
#include "core/JSONPhraseStore.h"
#include "design/AccessibleWalk.h"
#include "design/AnimationClock.h"
#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/RenderSupport.h"
#include "design/ShownWords.h"
#include "design/Theme.h"
#include "editor/DesktopCommands.h"
#include "onboarding/HandOver.h"
#include "onboarding/OnboardingFakes.h"
#include "onboarding/OnboardingFlow.h"
#include "onboarding/OnboardingPages.h"
#include "onboarding/OnboardingParts.h"
#include "onboarding/OnboardingView.h"
#include "support/FakePhraseStore.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallDisk.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace pm::test {
namespace {

// With the content expected at (40, 10), centring leaves 80 points of width and 20 of height
// around it, which is where the tests look for the background beyond the content.
constexpr QSize windowSize{720, 580};

// One ManualClock drives the demonstration, the transitions and the delayed hand-over, so a test
// decides to the millisecond what has happened. The phrase store and the preferences are reached
// through pointers that a test may redirect before make(); the view keeps using what they pointed
// to then.
class OnboardingViewTest : public ::testing::Test {
protected:
    // The animation clock takes the manual clock as both its arguments, which is why `clock` is
    // declared before `animations`: members are built in the order of declaration. The log goes to
    // a file in the temporary folder and not to stderr.
    OnboardingViewTest()
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , engine(log)
        , runner(log)
        , animations(clock, clock)
        , scopedAnimations(animations)
    {
        LogStore::setStderrEnabled(false);
        LogStore::setFilePath(dir.filePath(QStringLiteral("app.log")));
        permissions.asksAgain = true;
    }
    // The view is a plain pointer and refers to the manager, the fakes and the clock, so it is
    // deleted here, before those members go. The log path is cleared while the temporary folder
    // still exists.
    ~OnboardingViewTest() override
    {
        delete view;
        LogStore::setFilePath({});
    }

    // Builds a new window for the given statuses and may be called several times in a test. The
    // old view is deleted before its permission manager is replaced, since it was given a
    // reference to it. This sets three fields of the permission fake and leaves the others, such
    // as `asksAgain`, as they were.
    void make(PermissionStatus mic, PermissionStatus speech, bool canPost = false)
    {
        permissions.microphone = mic;
        permissions.speech = speech;
        permissions.canPost = canPost;
        delete view;
        view = nullptr;
        manager = makePermissionManager(permissions);
        // Both pointers are followed here, once. A test that wants another store or preferences
        // file sets the pointer before make(), and has to delete the view before that object goes
        // out of scope.
        const WindowContext context{
            *phrases, runner, *windowPreferences, *manager, listening, nullptr, engine, [this] { ++settingsOpened; }};
        OnboardingOptions options;
        // One starter application counts as installed, the file manager. That is why "open file
        // manager" leads the demonstration and the examples, and why seeding adds one phrase to
        // the fixed ones.
        options.isInstalled = [](const QString& id) { return id == QLatin1String("org.gnome.Nautilus"); };
        options.isAvailable = isAvailable;
        // The result is read when the wizard finishes, not when the window is built, and the
        // counter shows that registration is tried once.
        options.registerLoginItem = [this] {
            ++loginItems;
            return loginItemResult;
        };
        // The same clock as the transitions use: advancing it by 1000 ms moves the demonstration
        // one stage and the fades along with it.
        options.clock = &clock;
        options.scheduler = &clock;
        view = new OnboardingView(context, std::move(options));
        view->setObjectName(QString::fromLatin1(onboardingWindowIdentifier));
        view->resize(windowSize);
        view->show();
        settle();
    }
    // Time first, then Qt's events, so that whatever a timer posted or repainted is dealt with
    // before the caller looks. With 0 ms the clock stays where it is and pending events are
    // handled.
    void settle(int ms = 0)
    {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    // Lets every transition and spring come to rest.
    void rest() { settle(1500); }
    // Maps a point of a child widget to the window's coordinates, which are also those of the
    // pictures render() takes of the view.
    QPoint in(const QWidget* w, QPoint at) const { return w->mapTo(view, at); }
    QColor pixel(const QImage& image, QPoint at) const { return image.pixelColor(at); }
    // Each entry becomes one string with its level in front, so a test compares level and message
    // together. Every level other than error reads as "info".
    std::vector<QString> logged() const
    {
        std::vector<QString> lines;
        for (const LogEntry& e : LogStore::recent(300, QStringLiteral("com.tallowmere.parlomatic")))
            lines.push_back(
                (e.level == LogLevel::error ? QStringLiteral("error ") : QStringLiteral("info ")) + e.message);
        return lines;
    }
    // `since` is the length of logged() at an earlier moment; the search starts there, so lines
    // from before do not count. It is cut to the present length, which makes a shorter list an
    // empty range and not an iterator past the end.
    bool hasLogged(const QString& line, std::size_t since = 0) const
    {
        const auto lines = logged();
        return std::find(lines.begin() + std::ptrdiff_t(std::min(since, lines.size())), lines.end(), line)
            != lines.end();
    }

    QTemporaryDir dir;
    Preferences preferences;
    CallLog log;
    FakeSpeechEngine engine;
    FakeRunner runner;
    FakePhraseStore store;
    PhraseStore* phrases = &store; // the window's
    Preferences* windowPreferences = &preferences;
    FakeListening listening;
    FakePermissionState permissions;
    std::unique_ptr<PermissionManager> manager;
    ManualClock clock;
    HostAnimationClock animations;
    ScopedAnimationClock scopedAnimations;
    // Owned by the fixture. A test that deletes it early sets it to null again, because make() and
    // the destructor delete whatever it holds.
    OnboardingView* view = nullptr;
    int settingsOpened = 0;
    int loginItems = 0;
    Status loginItemResult = succeeded();
    // The desktop the starters are judged for: GNOME has every chord.
    starter::IsAvailable isAvailable = [desktop = DesktopCommands{QStringLiteral("GNOME"), true}](
                                           const Action& a) { return desktop.missing(a).isEmpty(); };
};

TEST_F(OnboardingViewTest, TheFrameCentresItsContentOnABackgroundThatFillsTheWindow)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    rest();
    const QImage image = render(*view, QStringLiteral("onboarding-welcome"));
    EXPECT_EQ(view->content()->geometry(), QRect(QPoint(40, 10), OnboardingView::contentSize));
    // The gradient from top to bottom, beyond the content too.
    EXPECT_COLOR_NEAR(pixel(image, {2, 2}), palette::srgb(0.04, 0.04, 0.05), 2);
    // Four points above the footer the gradient is close to its lower colour. The sample is taken
    // at x = 2, left of the content, which begins at 40.
    const int footerTop = view->footer()->mapTo(view, QPoint(0, 0)).y();
    EXPECT_COLOR_NEAR(pixel(image, {2, footerTop - 4}), palette::srgb(0.07, 0.07, 0.09), 3);
    // The footer's shade reaches the edges beside and below it.
    EXPECT_COLOR_NEAR(pixel(image, {2, windowSize.height() - 2}),
        composite(palette::black(0.35), palette::srgb(0.07, 0.07, 0.09)), 3);
    EXPECT_EQ(view->footer()->height(), 1 + 16 + view->primaryButton()->height() + 16);

    // Three capsules; the first step's is the wide one, in the gradient.
    StepIndicator* indicator = view->indicator();
    EXPECT_EQ(indicator->capsuleRect(0).size(), QSizeF(22, 4));
    EXPECT_EQ(indicator->capsuleRect(1).size(), QSizeF(8, 4));
    EXPECT_EQ(indicator->capsuleRect(2).size(), QSizeF(8, 4));
    EXPECT_EQ(indicator->capsuleRect(0).top(), 20);
    // The capsule's rectangle is in the indicator's own coordinates, hence the mapping. The wide
    // capsule reaches 11 points to each side of its centre, so a sample 8 to the left is still 3
    // inside its left end.
    const QPointF first = indicator->mapTo(view, indicator->capsuleRect(0).center().toPoint());
    const QColor wide = pixel(image, QPoint(int(first.x()) - 8, int(first.y())));
    EXPECT_GT(wide.red(), wide.green() + 40) << "the gradient's pink end";

    // Welcome: no Back, no Skip; the primary button reads Continue.
    EXPECT_FALSE(view->backButton()->isVisible());
    EXPECT_FALSE(view->skipButton()->isVisible());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Continue"));
    EXPECT_GT(view->primaryButton()->mapTo(view, QPoint(0, 0)).x(), windowSize.width() / 2);

    // The icon 96 points square, 18 below the page's top; the card's pill.
    WelcomePage* welcome = view->welcomePage();
    EXPECT_EQ(welcome->icon()->size(), QSize(96, 96));
    EXPECT_EQ(welcome->icon()->y(), 18);
    auto* card = qobject_cast<DemoCard*>(welcome->card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->height(), 80);
    EXPECT_EQ(card->pillRect().size(), QSizeF(300, 56));
    // 28 is half the pill's height of 56, and 20 in from the left is past its rounded end: a spot
    // of the pill's plain fill.
    const QPoint pillLeft = in(card, card->pillRect().topLeft().toPoint() + QPoint(20, 28));
    EXPECT_COLOR_NEAR(pixel(image, pillLeft), Theme::background, 3);
    // Six chips in rows within the page, the first highlighted.
    const auto chips = welcome->chips();
    ASSERT_EQ(chips.size(), 6);
    for (QWidget* chip : chips) {
        EXPECT_EQ(chip->height(), 28);
        // The content starts at 40 and its inset is 24, so no chip may start left of 64; one point
        // is allowed for rounding.
        EXPECT_GE(chip->mapTo(view, QPoint(0, 0)).x(), 40 + 24 - 1);
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << "never cut short";
    }
    EXPECT_TRUE(static_cast<DemoChip*>(chips[0])->highlighted());
    EXPECT_FALSE(static_cast<DemoChip*>(chips[1])->highlighted());
}

TEST_F(OnboardingViewTest, TheDemonstrationCardAndTheHighlightedChipMoveTogether)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    WelcomePage* welcome = view->welcomePage();
    auto* card = qobject_cast<DemoCard*>(welcome->card());
    EXPECT_FALSE(card->fired());
    // Claude is not installed here: the demonstration leads with a phrase
    // the seeding adds, the file manager's.
    EXPECT_EQ(welcome->currentItem().phrase, QStringLiteral("open file manager"));
    EXPECT_EQ(welcome->currentItem().label, QStringLiteral("Files"));
    settle(1000);
    EXPECT_TRUE(card->fired());
    rest(); // 1.5 s in: the second item, listening
    EXPECT_EQ(welcome->currentItem().phrase, QStringLiteral("take screenshot"));
    // The clock stands at 2.9 s. The second item came at 2 s and fires at 3 s, so it is still
    // listening and the change into it has long come to rest.
    settle(400);
    EXPECT_FALSE(card->fired());
    EXPECT_TRUE(static_cast<DemoChip*>(welcome->chips()[1])->highlighted());
    render(*view, QStringLiteral("onboarding-welcome-second-item"));
    settle(600); // fired at 3 s, its transition over
    const QImage fired = render(*view, QStringLiteral("onboarding-welcome-fired"));
    // The green checkmark in the pill.
    const QRectF pill = card->pillRect();
    // One row of pixels is searched across the whole pill at half its height, so the test does not
    // depend on where exactly the checkmark sits. A single pixel near the theme's green is enough.
    bool green = false;
    for (int x = int(pill.left()); x < int(pill.right()); ++x)
        green
            = green || colorDistance(fired.pixelColor(in(card, QPoint(x, int(pill.center().y())))), Theme::green) < 40;
    EXPECT_TRUE(green);
    // Leaving the welcome page stops the demonstration.
    view->flow().pressPrimary();
    EXPECT_FALSE(view->flow().demoRunning());
}

TEST_F(OnboardingViewTest, TheLevelBarsFadeOutWhenThePhraseFiresAndBackInForTheNext)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    auto* card = qobject_cast<DemoCard*>(view->welcomePage()->card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->barsOpacity(), 1.0);
    // The stage changes each second; its transition takes 0.22 s, eased.
    struct Step {
        int atMs;
        bool fired;
        double low;
        double high;
    };
    // Times count from the window's opening. 1120 is 120 ms into a change of 220, a little past
    // half way, hence a range around 0.5; 1240 is 20 ms after its end, so the value has to be
    // exact. The second three rows mirror the first for the way back.
    const Step steps[] = {
        {1000, true, 0.95, 1.0},
        {1120, true, 0.4, 0.6},
        {1240, true, 0.0, 0.0},
        {2000, false, 0.0, 0.05},
        {2120, false, 0.4, 0.6},
        {2240, false, 1.0, 1.0},
    };
    int at = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atMs);
        // The table holds absolute times while settle() takes a distance, so the steps advance by
        // 1000, 120, 120, 760, 120 and 120 ms.
        settle(step.atMs - at);
        at = step.atMs;
        EXPECT_EQ(card->fired(), step.fired);
        EXPECT_GE(card->barsOpacity(), step.low);
        EXPECT_LE(card->barsOpacity(), step.high);
        if (step.atMs == 1120)
            render(*view, QStringLiteral("onboarding-welcome-bars-fading"));
    }
}

TEST_F(OnboardingViewTest, TheExplanatoryLinesKeepTwoPointsBetweenLines)
{
    // Refused permissions open the skip path, and with it the ready page's longer text for going
    // on without listening.
    make(PermissionStatus::denied, PermissionStatus::denied);
    rest();
    // The picture is taken while the welcome page is showing. The pixel check at the end uses it,
    // when the wizard has moved on to the last page.
    const QImage welcome = render(*view, QStringLiteral("onboarding-welcome-lines"));
    view->flow().pressPrimary();
    rest();
    view->flow().pressSkip();
    view->flow().answerFirstSkip(true);
    view->flow().answerFinalSkip(true);
    rest();
    ASSERT_EQ(view->flow().step(), 2);
    const struct {
        const char* name;
        PMText* text;
    } lines[] = {
        {"welcome", view->welcomePage()->tagLine()},
        {"permissions", view->permissionsPage()->introLine()},
        {"ready without listening", view->readyPage()->line()},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        ASSERT_NE(line.text, nullptr);
        EXPECT_EQ(line.text->lineSpacing(), 2.0);
        const int count = int(line.text->linesFor(line.text->width()).size());
        // With a single line the extra spacing would not show in the height, and the next check
        // would prove nothing.
        EXPECT_GE(count, 2);
        const double pitch = QFontMetricsF(line.text->font()).lineSpacing();
        // The extra two points go between lines and not after the last one: two lines are twice
        // the font's pitch plus 2, three lines three times plus 4, rounded up to whole points.
        EXPECT_EQ(line.text->height(), int(std::ceil(count * pitch + (count - 1) * 2)));
    }

    // In the picture: the tag line's two lines stand one line and two points apart.
    PMText* tag = view->welcomePage()->tagLine();
    const QRect box(tag->mapTo(view, QPoint(0, 0)), tag->size());
    QList<int> inkTops;
    bool inInk = false;
    // Reads the picture row by row. A row has ink when one of its pixels has a green value above
    // 60; the background stays near 20. Only the first row of each inked run is kept, so the two
    // lines of text give two tops, and their distance is the pitch as drawn.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool ink = false;
        for (int x = box.left(); x <= box.right() && !ink; ++x)
            ink = welcome.pixelColor(x, y).green() > 60;
        if (ink && !inInk)
            inkTops << y;
        inInk = ink;
    }
    ASSERT_EQ(inkTops.size(), 2);
    // Ink starts on whole pixels while the font's pitch may be a fraction, hence the tolerance of
    // one.
    EXPECT_NEAR(inkTops[1] - inkTops[0], QFontMetricsF(tag->font()).lineSpacing() + 2, 1.0);
}

TEST_F(OnboardingViewTest, WithThreeFooterButtonsEachKeepsItsSize)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    view->flow().pressPrimary();
    rest();
    PMButton* back = view->backButton();
    PMButton* skip = view->skipButton();
    PMButton* primary = view->primaryButton();
    ASSERT_TRUE(back->isVisible() && skip->isVisible());
    EXPECT_EQ(primary->text(), QStringLiteral("Grant & Continue"));
    render(*view, QStringLiteral("onboarding-footer-three-buttons"));
    // `right` is the first point after a button, not its last one, so the difference between one
    // button's right and the next one's left is the gap itself, 12.
    auto left = [&](const QWidget* b) { return b->mapTo(view, QPoint(0, 0)).x(); };
    auto right = [&](const QWidget* b) { return left(b) + b->width(); };
    for (PMButton* b : {back, skip, primary}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_EQ(b->size(), b->sizeHint());
        EXPECT_GE(b->width(), b->minimumSizeHint().width());
        EXPECT_GE(left(b), 0);
        EXPECT_LE(right(b), windowSize.width());
    }
    EXPECT_EQ(left(skip), right(back) + 12);
    // Equal margins at both ends, to within the one point that an odd remainder leaves over.
    EXPECT_GE(left(primary), right(skip) + 12);
    // Wider together than the content less its insets: spread evenly into the window's margin.
    EXPECT_NEAR(left(back), windowSize.width() - right(primary), 1);
    EXPECT_LT(left(back), view->content()->x() + 24);

    // Skip going (or coming) leaves Back where it was: it once jumped
    // sideways under the pointer.
    const int backLeft = left(back);
    // Both are granted outside the wizard. refresh() publishes the new statuses, and the footer
    // drops Skip without a press.
    permissions.microphone = PermissionStatus::granted;
    permissions.speech = PermissionStatus::granted;
    manager->refresh();
    rest();
    ASSERT_FALSE(skip->isVisible());
    EXPECT_EQ(primary->text(), QStringLiteral("Continue"));
    EXPECT_EQ(left(back), backLeft);
    EXPECT_NEAR(left(back), windowSize.width() - right(primary), 1);
    render(*view, QStringLiteral("onboarding-footer-two-buttons"));
    // One missing permission is enough to bring Skip back, between the same neighbours and without
    // moving Back.
    permissions.microphone = PermissionStatus::denied;
    manager->refresh();
    rest();
    ASSERT_TRUE(skip->isVisible());
    EXPECT_EQ(left(back), backLeft);
    EXPECT_EQ(left(skip), right(back) + 12);
}

TEST_F(OnboardingViewTest, ThePermissionsPageShowsEachStatusAndItsGrantButton)
{
    make(PermissionStatus::denied, PermissionStatus::notRequested);
    view->flow().pressPrimary();
    rest();
    // Speech was never asked: the page asks for it, and only for it.
    ASSERT_EQ(permissions.questions.size(), 1u);
    EXPECT_EQ(permissions.questions[0], QList<PermissionKind>{PermissionKind::speech});
    PermissionsPage* page = view->permissionsPage();
    // A refusal and a question never put read differently. The third row follows `canPost`, which
    // make() leaves false unless told otherwise.
    EXPECT_EQ(page->row(0)->statusText(), QStringLiteral("Denied — enable in Settings"));
    EXPECT_EQ(page->row(1)->statusText(), QStringLiteral("Not granted yet"));
    EXPECT_EQ(page->row(2)->statusText(), QStringLiteral("Not granted yet"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page->row(i)->width(), 420);
        EXPECT_TRUE(page->row(i)->grantButton()->isVisible());
    }
    EXPECT_TRUE(view->skipButton()->isVisible());
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Grant & Continue"));
    const QImage asked = render(*view, QStringLiteral("onboarding-permissions"));
    // The rows are centred and the disc of a missing permission is amber.
    const QPoint rowLeft = page->row(0)->mapTo(view, QPoint(0, 0));
    EXPECT_EQ(rowLeft.x(), (windowSize.width() - 420) / 2);
    // Compares the channels and not an exact colour: at 18 % the tint only shifts the dark row a
    // little, but amber still lifts red well above blue.
    const QColor disc = pixel(asked, rowLeft + QPoint(16 + 4, page->row(0)->height() / 2));
    EXPECT_GT(disc.red(), disc.blue() + 20) << "amber at 18 %";

    // The page's request answered yes, then the rest granted: green rows, checks, Continue.
    permissions.openPrompts[0](true);
    permissions.microphone = PermissionStatus::granted;
    permissions.canPost = true;
    manager->refresh();
    rest();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page->row(i)->statusText(), QStringLiteral("Granted"));
        EXPECT_FALSE(page->row(i)->grantButton()->isVisible());
    }
    EXPECT_FALSE(view->skipButton()->isVisible());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Continue"));
    const QImage granted = render(*view, QStringLiteral("onboarding-permissions-granted"));
    const QColor greenDisc = pixel(granted, rowLeft + QPoint(16 + 20, page->row(0)->height() / 2 - 12));
    EXPECT_GT(greenDisc.green(), greenDisc.red() + 10) << "green at 18 %";

    // Nothing to record from, or no model: the row says what is missing
    // (there is no device policy here).
    make(PermissionStatus::restricted, PermissionStatus::restricted);
    view->flow().pressPrimary();
    rest();
    EXPECT_EQ(view->permissionsPage()->row(0)->statusText(), QStringLiteral("No microphone found"));
    EXPECT_EQ(view->permissionsPage()->row(1)->statusText(), QStringLiteral("Speech model not installed"));
    render(*view, QStringLiteral("onboarding-permissions-unavailable"));

    // The microphone row's Grant asks the microphone alone.
    make(PermissionStatus::notRequested, PermissionStatus::granted);
    view->flow().pressPrimary();
    rest();
    // Counted after the page has put its own microphone question. The click must not add a second
    // one: it joins the request that is open.
    const auto before = permissions.questions.size();
    view->permissionsPage()->row(0)->grantButton()->click();
    EXPECT_EQ(permissions.questions.size(), before); // joined the page's own request
    // The newest prompt is the one meant, whatever the earlier windows of this test left in the
    // list. The row is read right after the answer, with no time passing between.
    permissions.openPrompts.back()(true);
    EXPECT_EQ(view->permissionsPage()->row(0)->statusText(), QStringLiteral("Granted"));
}

TEST_F(OnboardingViewTest, ReturnPressesThePrimaryButtonAndTheSkipPathNeedsBothConfirmations)
{
    make(PermissionStatus::denied, PermissionStatus::denied);
    // The key is sent to the view and has to end at the primary button, for which the window must
    // have the keyboard first.
    ASSERT_TRUE(focus(*view));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->flow().step(), 1);
    rest();

    // Cancel at the first, then at the second, then all the way.
    view->skipButton()->click();
    QMessageBox* box = view->openConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Parlomatic won't work without these"));
    render(*box, QStringLiteral("onboarding-skip-first"));
    // Finds a button by the words the user reads, so a changed label fails the test as much as a
    // missing button. Without a match it gives null.
    auto button = [](QMessageBox* b, const char* text) {
        for (QAbstractButton* candidate : b->buttons())
            if (candidate->text() == QString::fromUtf8(text))
                return candidate;
        return static_cast<QAbstractButton*>(nullptr);
    };
    button(box, "Go back and grant")->click();
    settle();
    EXPECT_EQ(view->openConfirmation(), nullptr);
    EXPECT_EQ(view->flow().step(), 1);

    view->skipButton()->click();
    // Yes to the first question does not move the wizard yet: it closes this box and, once events
    // have run, a second one takes its place.
    button(view->openConfirmation(), "Skip anyway")->click();
    settle();
    box = view->openConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Are you sure?"));
    // The destructive role marks the button that goes on without permissions, so the style can set
    // it apart from the one that leads back.
    EXPECT_EQ(box->buttonRole(button(box, "Continue without (won't work)")), QMessageBox::DestructiveRole);
    button(box, "Let me grant them")->click();
    settle();
    EXPECT_EQ(view->flow().step(), 1);
    // Starter phrases are added on the way to the ready page. Two cancelled skips have not got
    // there, so the store is still empty.
    EXPECT_TRUE(store.phrases().isEmpty());

    view->skipButton()->click();
    button(view->openConfirmation(), "Skip anyway")->click();
    settle();
    button(view->openConfirmation(), "Continue without (won't work)")->click();
    settle();
    EXPECT_EQ(view->flow().step(), 2);
    EXPECT_EQ(store.phrases().size(), 9) << "the fixed rows and the installed file manager";
    EXPECT_EQ(permissions.promptsAsked, 0) << "nothing asked: both were refused before";
    rest();

    ReadyPage* ready = view->readyPage();
    EXPECT_EQ(ready->title(), QStringLiteral("Open without listening"));
    EXPECT_EQ(ready->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_FALSE(ready->showsExamples());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Open Parlomatic"));
    render(*view, QStringLiteral("onboarding-ready-without-listening"));
    EXPECT_EQ(listening.starts, 0);

    ASSERT_TRUE(focus(*view)); // back from the confirmation
    QTest::keyClick(view, Qt::Key_Return);
    // Completion is written during the key press itself: nothing is settled in between, so it does
    // not wait for the delayed part of the hand-over.
    EXPECT_TRUE(catalog::hasCompletedOnboarding.read(preferences));
}

// The skip questions: their whole title in the box, a title bar the window
// manager need not cut, no minimise or maximise, and one that a window
// manager minimises anyway comes back (window-modal, it would lock the
// onboarding window behind it).
TEST_F(OnboardingViewTest, TheSkipQuestionsAreWholeAndCannotBeMinimisedOrMaximised)
{
    make(PermissionStatus::denied, PermissionStatus::denied);
    view->flow().pressPrimary();
    rest();
    view->skipButton()->click();
    QMessageBox* box = view->openConfirmation();
    ASSERT_NE(box, nullptr);
    settle();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Parlomatic"));
    // In Qt, CustomizeWindowHint switches off the default title bar buttons, and those wanted are
    // then named one by one. Close stays, so the question can still be dismissed from its title
    // bar.
    const Qt::WindowFlags flags = box->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(box->minimumSize(), box->maximumSize()) << "a fixed size: nothing to maximise";
    // The question itself is shown whole, on the box.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // The label has to be at least as wide as the whole question set on one line in its own font,
    // so nothing of it is cut or wrapped.
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(box->text()));
    render(*box, QStringLiteral("onboarding-skip-question"));

    // Stands in for a window manager that minimises the box in spite of its flags. The next
    // settle() lets the box see the change and restore itself.
    box->setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_FALSE(box->isMinimized()) << "minimised anyway, it comes back";
    EXPECT_TRUE(box->isVisible());
}

// A preferences file that could not be read at launch is why the program
// starts as new: the welcome page says so and names the kept file.
TEST_F(OnboardingViewTest, TheWelcomePageSaysWhenTheSettingsCouldNotBeRead)
{
    make(PermissionStatus::granted, PermissionStatus::granted);
    EXPECT_FALSE(view->welcomePage()->notice()->isVisible()) << "a new user is told nothing";

    const QString path = dir.filePath(QStringLiteral("damaged/preferences.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner block closes the file, so its bytes are on disk before Preferences reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The byte E9 opens a three-byte sequence in UTF-8, but a plain "v" follows, so the text
        // is not valid. The completion flag in front of it is readable to the eye, yet the file as
        // a whole is refused and the user starts as new.
        file.write("{\"hasCompletedOnboarding\": true, \"hudTarget\": \"act\xe9ve\"}");
    }
    Preferences damaged(path);
    ASSERT_TRUE(damaged.keptAside().has_value());
    // The window takes the preferences when it is built, so the pointer is moved before make().
    windowPreferences = &damaged;
    make(PermissionStatus::granted, PermissionStatus::granted);
    PMText* notice = view->welcomePage()->notice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
        QStringLiteral("Your settings couldn't be read, so Parlomatic starts as new. The old file was kept as %1.")
            .arg(QFileInfo(*damaged.keptAside()).fileName()));
    EXPECT_TRUE(QFileInfo(*damaged.keptAside()).fileName().startsWith(QStringLiteral("preferences.json.corrupted-")));
    render(*view, QStringLiteral("onboarding-welcome-settings-unread"));
    // `damaged` is local to this test. The view refers to it and goes first, and the pointer
    // returns to the fixture's own preferences.
    delete view;
    view = nullptr;
    windowPreferences = &preferences;
}

// Over a real phrase file that cannot be written, the ready page says the
// starters were not saved and why, and shows none of them.
TEST_F(OnboardingViewTest, TheReadyPageSaysSoWhenTheStartersCouldNotBeSaved)
{
    const QString folder = dir.filePath(QStringLiteral("phrases"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/config.json");
    // Two presses lead from welcome over the permissions to the ready page, since both are granted
    // and nothing is asked. The second one runs the seeding against the given store, so the disk
    // has to be in its bad state before this is called.
    const auto readyAfterSeeding = [&](JSONPhraseStore& json) {
        phrases = &json;
        make(PermissionStatus::granted, PermissionStatus::granted);
        view->flow().pressPrimary();
        view->flow().pressPrimary();
        rest();
        return view->readyPage();
    };
    {
        JSONPhraseStore json(file);
        json.load();
        // Made after load(), so that reading succeeds and only the saving of the starters fails.
        // The guard lives until the end of the block, over the whole seeding.
        const ReadOnlyFolder readOnly(folder);
        ReadyPage* ready = readyAfterSeeding(json);
        // A phrase that could not be written does not stay in memory either, so the store and the
        // file agree that there is none.
        EXPECT_TRUE(json.phrases().isEmpty());
        EXPECT_EQ(ready->line()->text(),
            QStringLiteral("The starter phrases could not be saved. Could not write %1: permission denied. Make the "
                           "folder %2 writable for you, then try again. Add phrases in Settings once that is fixed.")
                .arg(file, folder));
        EXPECT_FALSE(ready->showsExamples());
        render(*view, QStringLiteral("onboarding-ready-not-saved"));
        delete view;
        view = nullptr;
    }
    {
        SmallDisk disk(folder, 16);
        // This ends the test here where mounting is not allowed; the read-only half above has run
        // by then.
        if (!disk.mounted())
            GTEST_SKIP() << "no small file system of our own (needs root)";
        JSONPhraseStore json(file);
        json.load();
        // Room for a few starters, not for all.
        disk.fill();
        // The disk is filled to the brim and the filler then cut by 4096 bytes, which leaves just
        // that much free. The first saves fit, and a later one meets the full disk.
        QFile::resize(folder + QStringLiteral("/filler"), QFileInfo(folder + QStringLiteral("/filler")).size() - 4096);
        ReadyPage* ready = readyAfterSeeding(json);
        const auto saved = json.phrases().size();
        // How many fit depends on the file system, so the test asks for some but not all of the
        // nine and builds the expected sentence from the actual count.
        ASSERT_GT(saved, 0);
        ASSERT_LT(saved, 9);
        EXPECT_EQ(ready->line()->text(),
            QStringLiteral("Only %1 of 9 starter phrases could be saved. Could not write %2: the disk is full. Free "
                           "some space, then try again. Add the others in Settings once that is fixed.")
                .arg(saved)
                .arg(file));
        EXPECT_FALSE(ready->showsExamples());
        delete view;
        view = nullptr;
    }
}

// The answers given on the permissions page could not be written (the file
// replaced by a folder): the next start asks again, and the ready page says so.
TEST_F(OnboardingViewTest, TheReadyPageSaysSoWhenTheSettingsCouldNotBeSaved)
{
    const QString path = dir.filePath(QStringLiteral("unsaved/preferences.json"));
    Preferences unsaved(path);
    // The folder is made at the very path of the file, after the preferences were opened: opening
    // finds nothing amiss, and each later write meets a folder.
    ASSERT_TRUE(QDir().mkpath(path));
    windowPreferences = &unsaved;
    make(PermissionStatus::granted, PermissionStatus::granted);
    view->flow().pressPrimary();
    // A failed write is needed before the ready page appears, because the page reports what went
    // wrong up to then. This value is stored between the two presses for that reason.
    unsaved.setValue(QStringLiteral("microphoneConsent"), true); // as the consent question stores it
    view->flow().pressPrimary();
    rest();
    ReadyPage* ready = view->readyPage();
    EXPECT_EQ(ready->title(), QStringLiteral("You're ready"));
    // The starters were saved, so the page keeps its usual title and text, and the warning comes
    // after them; hence the comparison of the ending alone.
    EXPECT_TRUE(ready->line()->text().endsWith(
        QStringLiteral("Your settings could not be saved, so Parlomatic will ask again at its next start: Could not "
                       "write %1: it is a folder. Move it away, then try again.")
            .arg(path)))
        << ready->line()->text().toStdString();
    render(*view, QStringLiteral("onboarding-ready-settings-not-saved"));
    delete view;
    view = nullptr;
    windowPreferences = &preferences;
}

TEST_F(OnboardingViewTest, TheReadyPageShowsTheExamplesAndStartsListeningOnce)
{
    make(PermissionStatus::granted, PermissionStatus::granted);
    view->flow().pressPrimary();
    view->flow().pressPrimary();
    rest();
    ReadyPage* ready = view->readyPage();
    EXPECT_EQ(ready->title(), QStringLiteral("You're ready"));
    EXPECT_EQ(ready->symbol(), QStringLiteral("sparkles"));
    ASSERT_TRUE(ready->showsExamples());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Start listening"));
    // The ready page started listening as it appeared. The button that reads "Start listening" has
    // not been pressed yet.
    EXPECT_EQ(listening.starts, 1);
    EXPECT_TRUE(hasLogged(QStringLiteral("info Onboarding seed step: auto-starting listening")));
    const QImage image = render(*view, QStringLiteral("onboarding-ready"));
    const auto rows = ready->exampleRows();
    ASSERT_EQ(rows.size(), 3);
    for (QWidget* row : rows) {
        EXPECT_EQ(row->width(), 320);
        EXPECT_EQ(row->mapTo(view, QPoint(0, 0)).x(), (windowSize.width() - 320) / 2);
    }
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so one
    // more is taken off to get the empty space between two rows.
    EXPECT_EQ(rows[1]->y() - rows[0]->geometry().bottom() - 1, 6);
    // The row's fill: white at 5 % over the background.
    const QPoint inside = rows[0]->mapTo(view, QPoint(rows[0]->width() / 2, 3));
    EXPECT_GT(pixel(image, inside).red(), pixel(image, inside - QPoint(0, 8)).red());

    // Every example is a phrase the user now has: Claude is not installed here.
    QStringList triggers;
    for (const Phrase& p : store.phrases())
        triggers << p.trigger;
    for (QWidget* row : rows) {
        const QList<PMText*> texts = row->findChildren<PMText*>();
        ASSERT_FALSE(texts.isEmpty());
        const QString quoted = texts.first()->text();
        // The rows show a phrase in quotation marks; taking off the first and last character gives
        // the trigger. "volume up" with its marks has 11 characters, of which mid(1, 9) keeps the
        // nine inside.
        EXPECT_TRUE(triggers.contains(quoted.mid(1, quoted.size() - 2))) << quoted.toStdString();
    }
    EXPECT_EQ(rows[0]->findChildren<PMText*>().first()->text(), QStringLiteral("\"open file manager\""));

    // Back and forward again: no second start while listening, no new phrases.
    const auto phrases = store.phrases();
    // Back goes to the permissions and forward comes to the ready page again, which runs the
    // seeding a second time. Comparing the whole list shows that it neither doubles nor changes a
    // phrase.
    view->flow().pressBack();
    view->flow().pressPrimary();
    rest();
    EXPECT_EQ(listening.starts, 1);
    EXPECT_EQ(store.phrases(), phrases);
}

// On a desktop without the area's and the recording's chords (openbox, the
// CI's), the demonstration and the list hold the spares instead.
TEST_F(OnboardingViewTest, TheWelcomeDemoAndTheListHoldOnlyWhatThisDesktopRuns)
{
    // Replaced before make(), which hands the function to the window's options; a window already
    // built would keep the former one.
    isAvailable = [desktop = DesktopCommands{QStringLiteral("openbox"), true}](
                      const Action& a) { return desktop.missing(a).isEmpty(); };
    make(PermissionStatus::granted, PermissionStatus::granted);
    QStringList shown;
    for (QWidget* chip : view->welcomePage()->chips())
        shown << static_cast<DemoChip*>(chip)->item().phrase;
    // Compared in order, since the demonstration goes through the chips from first to last.
    EXPECT_EQ(shown,
        (QStringList{
            "open file manager", "take screenshot", "volume up", "volume down", "lock screen", "hide everything"}));
    view->flow().pressPrimary();
    view->flow().pressPrimary();
    rest();
    QStringList triggers;
    for (const Phrase& p : store.phrases())
        triggers << p.trigger;
    // What the welcome page demonstrates has to work afterwards, so each phrase on a chip must be
    // among those the seeding stored.
    for (const QString& phrase : shown)
        EXPECT_TRUE(triggers.contains(phrase)) << phrase.toStdString();
    EXPECT_FALSE(triggers.contains(QStringLiteral("screenshot area")));
    EXPECT_FALSE(triggers.contains(QStringLiteral("record screen")));
}

TEST_F(OnboardingViewTest, EveryPageUsesTheWordsOfThisDesktop)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    // The words are collected page by page as the wizard moves on, and the search for another
    // system's terms then goes over all of them at once.
    QStringList seen = shownTexts(view);
    EXPECT_TRUE(seen.contains(QStringLiteral("Voice shortcuts for your computer.\nNo wake word: just say the phrase.")))
        << seen.join(u'|').toStdString();
    view->flow().pressPrimary();
    rest();
    seen << shownTexts(view);
    permissions.microphone = PermissionStatus::granted;
    permissions.speech = PermissionStatus::granted;
    view->flow().pressPrimary();
    rest();
    seen << shownTexts(view);
    EXPECT_EQ(otherHostWords(seen), QStringList{});

    // On Wayland the note names every way keys can go, not uinput alone.
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    if (session.isNull())
        qunsetenv("XDG_SESSION_TYPE");
    else
        qputenv("XDG_SESSION_TYPE", session);
    view->flow().pressPrimary();
    rest();
    const QString note = shownTexts(view).filter(QStringLiteral("keyboard shortcuts (e.g.")).join(u'|');
    for (const char* way : {"/dev/uinput", "virtual keyboard", "RemoteDesktop portal"})
        EXPECT_TRUE(note.contains(QLatin1String(way))) << way << " in: " << note.toStdString();
}

TEST_F(OnboardingViewTest, FinishingRecordsCompletionRegistersTheLoginItemAndHandsOver)
{
    struct Case {
        const char* name;
        bool loginItemWorks;
        bool fullScreen;
    };
    for (const Case c :
        {Case{"plain", true, false}, Case{"login item refused", false, false}, Case{"in full screen", true, true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts as a new user: the old window goes first, then the completion flag and
        // the counters. The login item's result is set before make() for the finish to return.
        delete view;
        view = nullptr;
        preferences.remove(catalog::hasCompletedOnboarding.name());
        listening.reset();
        settingsOpened = loginItems = 0;
        loginItemResult = c.loginItemWorks ? succeeded() : failed(QStringLiteral("no autostart folder"));
        make(PermissionStatus::granted, PermissionStatus::granted);
        // The log is shared by the three cases. Counting its lines here keeps a line logged by an
        // earlier case from passing for one of this case.
        const std::size_t since = logged().size();
        // A settings window to be found, and a panel that must not be.
        QWidget settings;
        settings.setObjectName(QStringLiteral("parlomatic-settings"));
        settings.show();
        if (c.fullScreen) {
            view->showFullScreen();
            settle();
        }
        view->flow().pressPrimary();
        view->flow().pressPrimary();
        listening.listening = false; // as if the ready page's start had failed
        view->flow().pressPrimary();

        EXPECT_TRUE(catalog::hasCompletedOnboarding.read(preferences));
        EXPECT_EQ(loginItems, 1);
        // A refused login item is logged as an error and stops nothing: the checks on closing,
        // listening and the settings below are the same for all cases.
        EXPECT_EQ(hasLogged(QStringLiteral("error Login item registration failed: no autostart folder"), since),
            !c.loginItemWorks);
        EXPECT_EQ(hasLogged(QStringLiteral("info Login item registered"), since), c.loginItemWorks);
        QCoreApplication::processEvents();
        settle();
        EXPECT_FALSE(view->isVisible()) << "the window closes, out of full screen first";
        EXPECT_EQ(listening.starts, 1) << "the ready page's start";
        // No time has passed since the finishing press, as the settles before this one took 0 ms.
        // One millisecond short of 300 nothing has started, and the next one starts it, which pins
        // the delay exactly.
        settle(299);
        EXPECT_EQ(listening.starts, 1);
        settle(1);
        EXPECT_EQ(listening.starts, 2);
        EXPECT_TRUE(hasLogged(QStringLiteral("info Post-onboarding start: mic=granted speech=granted"), since));
        // The settings open 400 ms after listening was started, 700 ms after the press, and are
        // brought to the front within 200 ms more.
        settle(399);
        EXPECT_EQ(settingsOpened, 0);
        settle(1);
        EXPECT_EQ(settingsOpened, 1);
        settle(200);
        EXPECT_TRUE(hasLogged(QStringLiteral("info post-onboarding: bringing Settings to front"), since));
    }
}

// The choice is made on plain facts about the windows, so it needs no real ones. The result is an
// index into the list, or -1 when no window fits.
TEST(SettingsWindowSearch, TakesTheFirstKeyWindowAtTheNormalLevelThatIsNoPanelNorTheOnboarding)
{
    using W = WindowFacts;
    struct Case {
        const char* name;
        QList<WindowFacts> windows;
        int expected;
    };
    // The fields are the object name, the class name, whether the window can take the keyboard,
    // and whether it lies at the normal level. This one passes on all four, so in the cases below
    // it wins unless a fitting window stands before it.
    const W settings{QStringLiteral("parlomatic-settings"), QStringLiteral("QWidget"), true, true};
    const Case cases[] = {
        {"none", {}, -1},
        {"only the onboarding", {W{QStringLiteral("parlomatic-onboarding"), QStringLiteral("QWidget"), true, true}},
            -1},
        {"the display's panel first",
            {W{QString(), QStringLiteral("pm::NotchHUDPanel"), true, true}, W{{}, QStringLiteral("QMenu"), false, true},
                settings},
            2},
        {"a tray's status bar window", {W{QString(), QStringLiteral("StatusBarWindow"), true, true}, settings}, 1},
        {"above the normal level", {W{QString(), QStringLiteral("QWidget"), true, false}, settings}, 1},
        {"a window without an identifier counts", {W{QString(), QStringLiteral("QWidget"), true, true}, settings}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickSettingsWindow(c.windows), c.expected);
    }
}

// Each page as a screen reader meets it: named controls, every text said,
// the window a window; "Grant & Continue" keeps its ampersand.
TEST_F(OnboardingViewTest, EveryPageNamesItsControlsAndSaysItsText)
{
    struct Case {
        const char* name;
        PermissionStatus permissions;
        int presses;
    };
    // The number of presses picks the page: none for welcome, one for the permissions, two for
    // ready. The last needs granted permissions, because otherwise the second press asks for them
    // and stays.
    for (const Case c : {Case{"welcome", PermissionStatus::notRequested, 0},
             Case{"permissions, not asked yet", PermissionStatus::notRequested, 1},
             Case{"permissions, refused", PermissionStatus::denied, 1},
             Case{"permissions, granted", PermissionStatus::granted, 1}, Case{"ready", PermissionStatus::granted, 2}}) {
        SCOPED_TRACE(c.name);
        make(c.permissions, c.permissions);
        for (int i = 0; i < c.presses; ++i)
            view->flow().pressPrimary();
        rest();
        const QStringList faults = accessibilityFaults(view);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(view);
        EXPECT_EQ(window->role(), QAccessible::Window);
        // With everything granted the button reads "Continue". In the other cases its spoken name
        // is checked apart, as Qt takes a single ampersand in a button's text for a shortcut mark
        // and would drop it from the name.
        if (c.presses == 1 && c.permissions != PermissionStatus::granted)
            EXPECT_EQ(QAccessible::queryAccessibleInterface(view->primaryButton())->text(QAccessible::Name),
                QStringLiteral("Grant & Continue"));
    }
}

// Presses `key` where the keyboard is, as a user does.
void typeAtFocus(Qt::Key key)
{
    // The key goes to the widget that has the keyboard, not to the window, so a lost focus shows.
    // A failed assertion leaves this function alone; the calling test carries on with the failure
    // recorded.
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "the keyboard is nowhere";
    QTest::keyClick(at, key);
}

TEST_F(OnboardingViewTest, OnboardingIsCompletedWithTheKeyboardAlone)
{
    make(PermissionStatus::granted, PermissionStatus::granted);
    ASSERT_TRUE(focus(*view));
    // Welcome, permissions, ready: Return on each, or Tab to the primary and Space.
    typeAtFocus(Qt::Key_Return);
    rest();
    EXPECT_EQ(view->flow().step(), 1);
    QWidget* start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr);
    bool reached = false;
    // Looks before each Tab, so it stops on the button and does not step past it. The limit of 40
    // turns a focus that goes round without reaching it into a failure, not an endless loop.
    for (int i = 0; i < 40 && !reached; ++i) {
        reached = QApplication::focusWidget() == view->primaryButton();
        if (!reached)
            typeAtFocus(Qt::Key_Tab);
    }
    ASSERT_TRUE(reached) << "Tab reaches the primary button";
    typeAtFocus(Qt::Key_Space);
    rest();
    EXPECT_EQ(view->flow().step(), 2);
    // No Tab this time: after the change of page Return must work from wherever the keyboard was
    // put.
    typeAtFocus(Qt::Key_Return);
    EXPECT_TRUE(catalog::hasCompletedOnboarding.read(preferences));
}

// The Grant button the keyboard was on goes away once its permission is
// granted: the keyboard moves on to what is left to do, never to Back.
TEST_F(OnboardingViewTest, AGrantedPermissionHandsTheKeyboardToWhatIsLeftToDo)
{
    // The permission for keys decides what is left once the other two are granted: its own Grant
    // button while it is missing, otherwise the primary button.
    for (const bool keysAllowed : {false, true}) {
        SCOPED_TRACE(keysAllowed ? "keys allowed" : "keys not allowed");
        make(PermissionStatus::notRequested, PermissionStatus::notRequested, keysAllowed);
        ASSERT_TRUE(focus(*view));
        typeAtFocus(Qt::Key_Return);
        rest();
        ASSERT_EQ(view->flow().step(), 1);
        PermissionsPage* page = view->permissionsPage();
        ASSERT_EQ(QApplication::focusWidget(), page->row(0)->grantButton());
        // The page asks for each required permission in turn; the user allows each.
        ASSERT_FALSE(permissions.openPrompts.empty());
        // Answering the microphone question makes the page put the speech one, which lengthens the
        // list. The size is therefore read anew in each turn, and prompts are reached by index.
        for (std::size_t answered = 0; answered < permissions.openPrompts.size(); ++answered) {
            permissions.openPrompts[answered](true);
            rest();
        }
        ASSERT_EQ(page->row(1)->statusText(), QStringLiteral("Granted"));
        // The keyboard started on the microphone's Grant button, which is hidden by now. Back
        // comes first in the footer and would be an easy place to land, but Return there would
        // undo the progress.
        QWidget* expected = keysAllowed ? static_cast<QWidget*>(view->primaryButton()) : page->row(2)->grantButton();
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nowhere");
        if (keysAllowed) {
            typeAtFocus(Qt::Key_Return);
            rest();
            EXPECT_EQ(view->flow().step(), 2) << "Return goes on, not back";
        }
    }
}

} // namespace
} // namespace pm::test
