/*
 * Drives the settings pages as real widgets over a preferences file in a temporary folder, with
 * fakes for login, mail, opening and the permission questions. Each test puts a page into `Shown`,
 * clicks or types through Qt events, and then compares what the page displays with what the
 * preferences or the fakes hold. A page borrows its services, so these are declared before it and
 * outlive it. Answers that come through polling or later callbacks are awaited with spinUntil();
 * the others are checked as soon as the click returns.
 */
#include "app/AppFakes.h"
#include "app/HostPermissions.h"
#include "app/PreferenceCatalog.h"
#include "app/UpdateController.h"
#include "base/Clock.h"
#include "base/Preferences.h"
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMPermissionCard.h"
#include "design/PMSettingsRow.h"
#include "design/PMText.h"
#include "design/RenderSupport.h"
#include "design/ShownWords.h"
#include "design/Theme.h"
#include "hud/HUDGeometry.h"
#include "matcher/HoldOff.h"
#include "platform/HostWords.h"
#include "settings/AboutTab.h"
#include "settings/AdvancedTab.h"
#include "settings/GeneralTab.h"
#include "settings/PermissionsTab.h"
#include "settings/TabFakes.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

// A page in a window of the settings size, on the window background.
template <typename Page>
class Shown {
public:
    // Takes ownership of `page`, which the destructor deletes, so the caller passes a new widget
    // without a parent. The events are run once here so that a test finds the page shown and laid
    // out.
    explicit Shown(Page* page, QSize size = {640, 620}) : m_page(page)
    {
        m_page->resize(size);
        m_page->show();
        QApplication::processEvents();
    }
    ~Shown() { delete m_page; }
    // Lets a test write `page->hudSwitch()` for the page's own methods and `page.render()` for
    // those of this wrapper.
    Page* operator->() const { return m_page; }
    Page& operator*() const { return *m_page; }
    Page* get() const { return m_page; }
    // As the user sees it: after the layouts have caught up with the latest
    // change (each widget's layout takes its turn of posted events).
    QImage render(const QString& name) const
    {
        // A layout that changes a widget's size can post a request to the layout around it, so one
        // pass may not be enough. Passes that find nothing waiting do nothing. Other kinds of
        // posted events are left in the queue.
        for (int level = 0; level < 12; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return test::render(*m_page, name, PMTheme::windowBackground);
    }

private:
    Page* m_page;
};

// `page` has to be an ancestor of `child`, as mapTo() requires. The result is in the page's
// coordinates, the same as those of a rendered image.
QPoint centreIn(QWidget* child, QWidget* page) { return child->mapTo(page, child->rect().center()); }

// Every text a page shows, in the order of its widgets: the lines and the
// buttons' labels.
QStringList pageTexts(QWidget* page)
{
    QStringList texts;
    // The order is that of the widget tree, not of positions on the screen: a widget comes before
    // its children, and siblings come in the order they have in their parent.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the page did, so rows hidden on purpose are left
        // out, whatever the state of the page's own window.
        if (!w->isVisibleTo(page))
            continue;
        QString text;
        if (const auto* line = qobject_cast<PMText*>(w))
            text = line->text();
        else if (const auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (const auto* recorder = qobject_cast<ShortcutRecorder*>(w))
            text = recorder->displayedText();
        // Widgets of other kinds, and controls without a label, leave `text` empty and add nothing
        // to the list.
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// Starts each test with a new preferences file and the registered defaults. A test can therefore
// tell a default from a stored value: read() gives both, while contains() and stored() tell
// whether something was written.
class TabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::quietLogs();
        ASSERT_TRUE(m_dir.isValid());
        // Made here and not as a plain member, so that the folder has been checked before a path
        // in it is used.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.json")));
        catalog::registerDefaults(*m_prefs);
    }
    Preferences& prefs() { return *m_prefs; }
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
};

// ---- general ----------------------------------------------------------------

TEST_F(TabsTest, GeneralShowsTheDefaultsAndEveryControlWritesWhatItsReaderSees)
{
    test::FakeLoginItem login;
    // The page takes a pointer to this, so it must stand above the page.
    UpdateController updates(prefs(), QVersionNumber(0, 1, 0), QtScheduler::instance());
    Shown page(new GeneralPage(prefs(), &login, &updates));
    // Taken before the first click. The colour checks below look at this picture and so at the
    // untouched page.
    const QImage image = page.render(QStringLiteral("settings-general"));

    EXPECT_FALSE(page->launchAtLoginSwitch()->isChecked());
    EXPECT_TRUE(page->soundSwitch()->isChecked());
    EXPECT_TRUE(page->hudSwitch()->isChecked());
    EXPECT_TRUE(page->builtInPill()->isChecked());
    EXPECT_FALSE(page->activePill()->isChecked());
    // Showing wrote nothing.
    for (const PreferenceKey& key : catalog::all())
        EXPECT_FALSE(prefs().contains(key.name)) << key.name.toStdString();

    // The chosen pill carries the gradient, the other the field colour.
    const QPoint builtIn = centreIn(page->builtInPill(), page.get()) - QPoint(page->builtInPill()->width() / 2 - 3, 0);
    // A point about 3 pixels in from the pill's left edge at half its height, clear of the label.
    // With a width of 101 the centre is at 50, and 50 - (50 - 3) = 3.
    const QPoint active = centreIn(page->activePill(), page.get()) - QPoint(page->activePill()->width() / 2 - 3, 0);
    EXPECT_GT(test::colorDistance(image.pixelColor(builtIn), PMTheme::field), 60);
    // The limits are far apart on purpose: more than 60 from the field colour for the chosen pill,
    // within 6 of it for the other.
    EXPECT_COLOR_NEAR(image.pixelColor(active), PMTheme::field, 6);
    // Sections stack 20 apart in one column 22 in from the left.
    EXPECT_EQ(page->soundSwitch()->mapTo(page.get(), QPoint()).x(), page->hudSwitch()->mapTo(page.get(), QPoint()).x());
    // The right edge keeps the same margin of 22 as the left, so the button has to end by 640 - 22
    // = 618.
    EXPECT_LE(page->checkNowButton()->mapTo(page.get(), QPoint()).x() + page->checkNowButton()->width(), 640 - 22);

    // Two screens side by side, primary first. With 1 as the second argument below, `active` has
    // to give screen 1 and `builtIn` screen 0, which shows that the strings the pills write are
    // those the HUD's placement understands.
    const QList<HUDScreen> screens{{QStringLiteral("primary"), {0, 0, 100, 100}, {0, 0, 100, 100}, 0, {}, {}},
        {QStringLiteral("other"), {100, 0, 100, 100}, {100, 0, 100, 100}, 0, {}, {}}};
    QTest::mouseClick(page->activePill(), Qt::LeftButton);
    EXPECT_EQ(catalog::hudTarget.read(prefs()), QStringLiteral("active"));
    EXPECT_EQ(hudTargetScreen(screens, 1, catalog::hudTarget.read(prefs())), 1);
    EXPECT_TRUE(page->activePill()->isChecked());
    EXPECT_FALSE(page->builtInPill()->isChecked());
    QTest::mouseClick(page->builtInPill(), Qt::LeftButton);
    // stored() is used because `builtIn` is also the default: with read(), a click that merely
    // removed the key would pass too.
    EXPECT_EQ(catalog::hudTarget.stored(prefs()), QStringLiteral("builtIn"));
    EXPECT_EQ(hudTargetScreen(screens, 1, catalog::hudTarget.read(prefs())), 0);

    QTest::mouseClick(page->soundSwitch(), Qt::LeftButton);
    EXPECT_EQ(catalog::playSoundOnMatch.stored(prefs()), false);
    // Asks again with true as the second argument, to show that the stored false wins over it.
    EXPECT_FALSE(prefs().boolValue(catalog::playSoundOnMatch.name(), true));
    QTest::mouseClick(page->hudSwitch(), Qt::LeftButton);
    EXPECT_EQ(catalog::showNotchHUD.stored(prefs()), false);

    // A change made elsewhere moves the control.
    catalog::showNotchHUD.write(prefs(), true);
    // No events are run in between, so the switch has to follow the preference at the moment it is
    // written.
    EXPECT_TRUE(page->hudSwitch()->isChecked());
}

// A target this page doesn't know is neither corrected nor shown as one of the two it does. The
// stored `left` survives showing the page and gives way at the first click.
TEST_F(TabsTest, GeneralTargetOfAnotherValueChoosesNeitherUntilTapped)
{
    prefs().setValue(catalog::hudTarget.name(), QStringLiteral("left"));
    Shown page(new GeneralPage(prefs(), nullptr, nullptr));
    EXPECT_FALSE(page->builtInPill()->isChecked());
    EXPECT_FALSE(page->activePill()->isChecked());
    EXPECT_EQ(prefs().stored(catalog::hudTarget.name()), QVariant(QStringLiteral("left")));
    QTest::mouseClick(page->builtInPill(), Qt::LeftButton);
    EXPECT_EQ(catalog::hudTarget.stored(prefs()), QStringLiteral("builtIn"));
    // Without a login item or an updater their controls say so and do nothing.
    EXPECT_FALSE(page->launchAtLoginSwitch()->isEnabled());
    // The reason is shown beside the disabled switch, so a user isn't left with a dead control and
    // no word about it.
    EXPECT_FALSE(page->loginAnswer()->text().isEmpty());
    EXPECT_FALSE(page->checkNowButton()->isEnabled());
}

// The switch shows the login item's state, not the last click. After a change that fails it has to
// return to what the login item still says.
TEST_F(TabsTest, LaunchAtLoginShowsWhatTheSystemSaysAndReportsAFailure)
{
    test::FakeLoginItem login;
    Shown page(new GeneralPage(prefs(), &login, nullptr));
    QTest::mouseClick(page->launchAtLoginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(login.enabled);
    EXPECT_TRUE(page->launchAtLoginSwitch()->isChecked());
    // isHidden() tells that the line itself was hidden, and not merely that its window isn't on
    // the screen.
    EXPECT_TRUE(page->loginAnswer()->isHidden());

    login.failure = QStringLiteral("Couldn't remove the autostart entry /x: <denied>");
    QTest::mouseClick(page->launchAtLoginSwitch(), Qt::LeftButton);
    // The failing click asked for off. The fake kept its state, and the switch goes back to on
    // with it.
    EXPECT_TRUE(login.enabled);
    EXPECT_TRUE(page->launchAtLoginSwitch()->isChecked()) << "the switch went back";
    // The message is kept letter for letter, `<denied>` included; it must not be read as markup.
    EXPECT_EQ(page->loginAnswer()->text(), login.failure);
    EXPECT_TRUE(page->loginAnswer()->isVisible());
    page.render(QStringLiteral("settings-general-login-failed"));

    // A fresh page reads the system again.
    login.failure.clear();
    login.enabled = false;
    // The first page is still open and isn't told of the change. The new one has to ask the login
    // item itself when it is built.
    Shown again(new GeneralPage(prefs(), &login, nullptr));
    EXPECT_FALSE(again->launchAtLoginSwitch()->isChecked());
}

// Where the desktop cannot keep the pill above other windows (GNOME without
// XWayland), the display's row says so.
TEST_F(TabsTest, TheDisplaysRowSaysWhatThisDesktopCannotDo)
{
    // The limitation is one text for the whole process. The guard clears it even when a check
    // leaves the test early; otherwise it would turn up in the texts that later tests expect.
    const auto reset = qScopeGuard([] { setDisplayLimitation({}); });
    setDisplayLimitation(QStringLiteral("This desktop places it like any window."));
    Shown page(new GeneralPage(prefs(), nullptr, nullptr));
    // The limitation follows the row's own sentence after one space, in the same line of text and
    // not in one of its own.
    const QStringList texts = pageTexts(page.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("A pill at the top of the screen shows what was heard and what ran. "
                                              "This desktop places it like any window.")))
        << texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(TabsTest, CheckNowShowsTheAnswerEachTime)
{
    UpdateController updates(prefs(), QVersionNumber(0, 1, 0), QtScheduler::instance());
    Shown page(new GeneralPage(prefs(), nullptr, &updates));
    // Pressed twice with no feed set, since the button has to work again after it has answered
    // once.
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(page->checkNowButton(), Qt::LeftButton);
        // An UpdateCheck that nothing was filled into stands for no feed being set, so its text is
        // the answer to expect.
        EXPECT_EQ(page->updateAnswer()->text(), updateAnswerText(UpdateCheck{}));
        EXPECT_TRUE(page->updateAnswer()->isVisible());
    }
    // Changed while the page is open: the next press uses the new address without a new page or a
    // new updater.
    prefs().setValue(catalog::updateFeedURL.name(), QStringLiteral("ftp://example.org/feed"));
    QTest::mouseClick(page->checkNowButton(), Qt::LeftButton);
    // The answer is there as soon as the click returns, with no wait for a reply: an address of
    // the wrong kind is refused at once.
    EXPECT_TRUE(page->updateAnswer()->text().contains(QStringLiteral("not an https address")));
    EXPECT_EQ(page->updateAnswer()->color(), PMTheme::red);
}

// ---- the pages' texts ---------------------------------------------------------

// What each page says, as a user reads it top to bottom, so a changed or
// misplaced text shows here.
TEST_F(TabsTest, EachPageShowsItsTexts)
{
    // Fixes the session type, since the about page's last chip shows it and the expected text is
    // `Linux · X11`.
    qputenv("XDG_SESSION_TYPE", "x11");
    test::FakeLoginItem login;
    test::FakeOpener opener;
    test::FakePermissionState state;
    // The three permissions are given different states so that the cards differ: a granted one has
    // no button, a restricted one offers Open Settings, and missing keys offer Grant.
    state.microphone = PermissionStatus::granted;
    state.speech = PermissionStatus::restricted;
    state.canPost = false;
    const auto manager = test::makePermissionManager(state);
    // No updater is passed to this page, so its update row carries the sentence about a missing
    // feed.
    const QStringList general = QStringList{QStringLiteral("STARTUP"), QStringLiteral("Launch at login"),
        QStringLiteral("Open Parlomatic automatically when you log in."), QStringLiteral("FEEDBACK"),
        QStringLiteral("Play sound on match"), QStringLiteral("Short chime when a phrase fires."),
        QStringLiteral("Show the listening pill"),
        QStringLiteral("A pill at the top of the screen shows what was heard and what ran."), QStringLiteral("DISPLAY"),
        QStringLiteral("HUD target screen"),
        QStringLiteral("Primary uses the primary screen; Active follows your current screen."),
        QStringLiteral("Primary"), QStringLiteral("Active"), QStringLiteral("UPDATES"),
        QStringLiteral("Check for updates"),
        QStringLiteral("No release feed is set, so there is nothing to check against."), QStringLiteral("Check now")};
    // Without a shortcut service, the recorder's row says that global shortcuts aren't available.
    // With no shortcut stored, the tray icon's row says what has to be set first.
    const QStringList advanced
        = QStringList{QStringLiteral("MATCHING"), QStringLiteral("Smart matching is on by default."),
            QStringLiteral(
                "Phrases with no overlap fire instantly. Phrases that share starting words (e.g. \"take screenshot\" "
                "and \"take screenshot area\") wait briefly so the longer one can win if you're saying it."),
            QStringLiteral("Hold-off for overlapping phrases"),
            QStringLiteral("Wait this long when a longer phrase could still complete. Only applies to overlapping "
                           "phrases. Suggested 150–350 ms — about one word at a normal speaking pace."),
            QStringLiteral("250 ms"), QStringLiteral("SHORTCUTS"), QStringLiteral("Global pause"),
            QStringLiteral("System-wide hotkey that toggles listening."), QStringLiteral("Record Shortcut"),
            QStringLiteral("Global shortcuts are not available in this session."), QStringLiteral("Hide tray icon"),
            QStringLiteral("Set a global pause shortcut first — otherwise you'd lose access."),
            QStringLiteral("MICROPHONE"), QStringLiteral("Auto-pause for other mic apps"),
            QStringLiteral("Pause listening when a call, a recorder or another app uses the mic."),
            QStringLiteral("DEBUGGING"), QStringLiteral("Live captions in the pill"),
            QStringLiteral("Briefly show every transcript + engine state change, even when no phrase matches.")};
    // The microphone card goes from its text straight to the next card because it is granted and
    // has no button. The long help at the end is there because the keys can't be sent in this
    // state.
    const QStringList permissions = QStringList{QStringLiteral("REQUIRED ACCESS"), QStringLiteral("Microphone"),
        QStringLiteral("Granted"), QStringLiteral("Captures your voice. Processed on-device by PocketSphinx."),
        QStringLiteral("Speech Recognition"), QStringLiteral("Required"),
        QStringLiteral("Converts audio to text on this computer; nothing is sent anywhere."),
        QStringLiteral("Open Settings"), QStringLiteral("Accessibility"), QStringLiteral("Required"),
        QStringLiteral("Lets Parlomatic press the keyboard shortcuts you bind. Does not read what's on screen."),
        QStringLiteral("Grant"), QStringLiteral("TROUBLE?"),
        QStringLiteral("Send the latest crash log if Parlomatic is misbehaving."), QStringLiteral("Send crash log"),
        QStringLiteral("If Accessibility still shows as not granted, this session cannot take synthetic keys: on X11 "
                       "the XTEST extension is missing; on Wayland /dev/uinput is not yours, the compositor has no "
                       "virtual keyboard and the desktop no RemoteDesktop portal (or you refused it). Parlomatic's "
                       "udev rule gives you /dev/uinput: install its package, or see the README for a source "
                       "install, then start Parlomatic again.")};
    // The processor's chip depends on the machine the test runs on, so its word is asked for and
    // not written out.
    const QStringList about = QStringList{QStringLiteral("Parlomatic"), QStringLiteral("Say it. Done."),
        QStringLiteral("Version 0.1.0 · build 42"), QStringLiteral("LINKS"), QStringLiteral("Website"),
        QStringLiteral("Privacy Policy"), QStringLiteral("Terms of Use"), QStringLiteral("Email Support"),
        hostWord(HostWord::processorChip), QStringLiteral("On-device speech"), QStringLiteral("Linux · X11")};
    // Holds a function and not a finished widget, so each page is built when its turn comes and is
    // gone before the next one.
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        QStringList texts;
    };
    const Case cases[] = {
        {"general", [&] { return new GeneralPage(prefs(), &login, nullptr); }, general},
        {"advanced", [&] { return new AdvancedPage(prefs(), nullptr); }, advanced},
        {"permissions",
            [&] {
                return new PermissionsTabContent({*manager, nullptr, nullptr, QStringLiteral("help@x.example"), {}});
            },
            permissions},
        {"about",
            [&] {
                return new AboutPage({QStringLiteral("0.1.0"), QStringLiteral("42"),
                                         QStringLiteral("https://x.example"), QStringLiteral("help@x.example")},
                    &opener);
            },
            about},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown page(c.make(), {640, 900});
        const QStringList shown = pageTexts(page.get());
        // Compares the whole list, so a missing, extra or misplaced text fails. The message prints
        // what was shown in quotes, ready to be set beside the expected list.
        EXPECT_EQ(shown, c.texts) << "\"" << shown.join(QStringLiteral("\", \"")).toStdString() << "\"";
        EXPECT_EQ(test::otherHostWords(test::shownTexts(page.get())), QStringList{});
    }
    qunsetenv("XDG_SESSION_TYPE");
}

// The session type decides when it names x11 or wayland. With an empty type, a set WAYLAND_DISPLAY
// is enough for Wayland. A type such as `tty` without a Wayland display gives plain `Linux`.
TEST_F(TabsTest, TheSystemChipNamesTheSessionItRunsIn)
{
    struct Case {
        const char* type;
        const char* wayland;
        const char* chip;
    };
    // Both variables belong to the whole process, so they are saved here and put back at the end
    // for the tests that follow.
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    for (const Case& c : {Case{"x11", "", "Linux · X11"}, Case{"wayland", "wayland-0", "Linux · Wayland"},
             Case{"", "wayland-0", "Linux · Wayland"}, Case{"tty", "", "Linux"}}) {
        SCOPED_TRACE(c.type);
        qputenv("XDG_SESSION_TYPE", c.type);
        // An empty entry in the table means that the variable is removed, not that it is set to an
        // empty text.
        c.wayland[0] ? qputenv("WAYLAND_DISPLAY", c.wayland) : qunsetenv("WAYLAND_DISPLAY");
        Shown page(new AboutPage({}, nullptr));
        EXPECT_TRUE(pageTexts(page.get()).contains(QString::fromUtf8(c.chip)));
    }
    // A null value means that the variable wasn't set before, so it is removed again and not left
    // behind empty.
    savedType.isNull() ? qunsetenv("XDG_SESSION_TYPE") : qputenv("XDG_SESSION_TYPE", savedType);
    savedWayland.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", savedWayland);
}

// ---- advanced ---------------------------------------------------------------

// Scrolling the page with the wheel passed over the slider and moved the
// stored hold-off (250 to 200); the wheel moves the slider only once the user
// has put the focus on it.
TEST_F(TabsTest, TheWheelScrollsTheAdvancedPageUnlessTheSliderHasFocus)
{
    // Lower than in the other tests, so that the page doesn't fit and has something to scroll.
    Shown page(new AdvancedPage(prefs(), nullptr), {640, 420});
    auto* column = page->findChild<QScrollArea*>();
    ASSERT_NE(column, nullptr);
    QScrollBar* bar = column->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than its window here";
    QSlider* slider = page->holdOffSlider();
    // Offscreen, a sent wheel event goes to its receiver alone; the one the
    // window system delivers goes on to the page when ignored (on the test
    // desktop in TabsIntegrationTest).
    auto wheel = [&] {
        const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
        // Qt counts the wheel in eighths of a degree: -120 is one usual notch of 15 degrees,
        // turned towards the user.
        QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &event);
        // An event that comes back ignored is one the slider left for the page. That is how the
        // two cases are told apart here.
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel()) << "the slider kept the wheel from the page";
    // The label and the store are checked apart, as a slider could show a new value without
    // writing it, or write it without showing it.
    EXPECT_FALSE(prefs().contains(catalog::prefixHoldOffMs.name())) << "the hold-off changed";
    EXPECT_EQ(page->holdOffValue()->text(), QStringLiteral("250 ms"));

    // Shown alone, the page gives its first control the focus, as a window
    // does: that is not the user choosing the slider.
    slider->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(wheel()) << "focus the user did not give took the wheel";
    EXPECT_EQ(page->holdOffValue()->text(), QStringLiteral("250 ms"));

    // Focus that is already there isn't given a second time, so it is dropped first; otherwise the
    // Tab reason would never reach the slider.
    slider->clearFocus();
    slider->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(wheel());
    EXPECT_NE(catalog::prefixHoldOffMs.stored(prefs()), std::nullopt);
    // Both the presence of a stored value and its difference from the default are checked, since
    // writing 250 again would also count as stored.
    EXPECT_NE(prefs().intValue(catalog::prefixHoldOffMs.name()), 250);

    // The page's scroll bar is the phrase list's, dark on the dark window.
    const QImage image = page.render(QStringLiteral("settings-advanced-scrolled"));
    // A point 4 pixels above the bar's lower end, where the groove shows as long as the page isn't
    // scrolled to its end.
    const QPoint groove = bar->mapTo(page.get(), QPoint(bar->width() / 2, bar->height() - 4));
    EXPECT_LT(qGray(image.pixel(groove)), 60) << "Qt's light default scroll bar";
}

TEST_F(TabsTest, AdvancedShowsTheDefaultsAndItsSwitchesWriteTheirKeys)
{
    Shown page(new AdvancedPage(prefs(), nullptr), {640, 760});
    const QImage image = page.render(QStringLiteral("settings-advanced"));
    // The slider counts in steps of 50 ms, so the default of 250 stands at position 5.
    EXPECT_EQ(page->holdOffSlider()->value() * 50, 250);
    EXPECT_EQ(page->holdOffValue()->text(), QStringLiteral("250 ms"));
    EXPECT_TRUE(page->holdOffRow()->subtitleView()->text().startsWith(QStringLiteral("Wait this long")));
    // The caption wraps beside the slider; every line of it is shown.
    const PMText* caption = page->holdOffRow()->subtitleView();
    EXPECT_GE(caption->linesFor(caption->width()).size(), 3);
    // A label lower than the height its text needs at this width would cut off the last line.
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
    EXPECT_TRUE(page->autoPauseSwitch()->isChecked());
    EXPECT_FALSE(page->liveCaptionsSwitch()->isChecked());
    EXPECT_FALSE(page->hideMenuBarSwitch()->isChecked());
    EXPECT_FALSE(page->hideMenuBarSwitch()->isEnabled());
    // The cast isn't checked, so the switch must carry an opacity effect, both while it is
    // disabled at 0.4 and while it is enabled at 1.0.
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(page->hideMenuBarSwitch()->graphicsEffect())->opacity(), 0.4);
    EXPECT_EQ(page->hideMenuBarRow()->subtitleView()->text(),
        QStringLiteral("Set a global pause shortcut first — otherwise you'd lose access."));
    // Fixed widths keep the slider where it is while the number beside it changes between one and
    // three digits.
    EXPECT_EQ(page->holdOffSlider()->width(), 220);
    EXPECT_EQ(page->holdOffValue()->width(), 64);
    // Laying out and drawing the page must store nothing, or a default changed later would no
    // longer reach this user.
    for (const PreferenceKey& key : catalog::all())
        EXPECT_FALSE(prefs().contains(key.name)) << key.name.toStdString();
    // The slider's filled part is the accent.
    const QPoint track = page->holdOffSlider()->mapTo(page.get(), QPoint(20, page->holdOffSlider()->height() / 2));
    // 20 pixels in from the left is well inside the filled part: 250 of at most 700 ms is 5 of 14
    // steps, or about 79 of the slider's 220 pixels.
    EXPECT_COLOR_NEAR(image.pixelColor(track), PMTheme::accent, 40);

    QTest::mouseClick(page->autoPauseSwitch(), Qt::LeftButton);
    // This switch starts on and the next one off, so the two clicks are expected to store opposite
    // values.
    EXPECT_EQ(catalog::autoPauseWhenOtherAppUsesMic.stored(prefs()), false);
    QTest::mouseClick(page->liveCaptionsSwitch(), Qt::LeftButton);
    EXPECT_EQ(catalog::debugLiveCaptions.stored(prefs()), true);

    // The user's move writes the slider's value, which the matcher reads.
    page->holdOffSlider()->setFocus();
    // One key press is one step, from position 5 to 6, and 6 * 50 = 300.
    QTest::keyClick(page->holdOffSlider(), Qt::Key_Right);
    EXPECT_EQ(catalog::prefixHoldOffMs.stored(prefs()), 300);
    // The matcher takes seconds, so the stored 300 has to arrive there as 0.3.
    EXPECT_DOUBLE_EQ(prefixHoldOffSeconds(prefs(), catalog::prefixHoldOffMs), 0.3);
    EXPECT_EQ(page->holdOffValue()->text(), QStringLiteral("300 ms"));
    QTest::keyClick(page->holdOffSlider(), Qt::Key_Home);
    // Zero is stored as a value of its own and not as a removed key, which would bring back the
    // default of 250.
    EXPECT_EQ(catalog::prefixHoldOffMs.stored(prefs()), 0);
    EXPECT_TRUE(page->holdOffRow()->subtitleView()->text().startsWith(QStringLiteral("Off — ")));
}

// The values are one above the slider's range, two between its steps and one below zero. Setting
// the slider to the nearest place it has must not count as a move by the user.
TEST_F(TabsTest, AStoredHoldOffTheSliderCannotOfferStaysUntilTheUserMovesIt)
{
    for (const QVariant& stored : {QVariant(1000), QVariant(275), QVariant(-20), QVariant(262.5)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        prefs().setValue(catalog::prefixHoldOffMs.name(), stored);
        Shown page(new AdvancedPage(prefs(), nullptr));
        // Compares the stored value itself, so that 262.5 must not come back rounded either.
        EXPECT_EQ(prefs().stored(catalog::prefixHoldOffMs.name()), stored);
        const int shown = catalog::prefixHoldOffMs.read(prefs());
        // The label and the caption follow the preference as it is read, not the slider's place.
        // For 275 the label says 275 ms, although the slider has no such step.
        EXPECT_EQ(page->holdOffValue()->text(), QStringLiteral("%1 ms").arg(shown));
        EXPECT_EQ(page->holdOffRow()->subtitleView()->text(), holdOffCaption(shown));
    }
    prefs().setValue(catalog::prefixHoldOffMs.name(), 1000);
    Shown page(new AdvancedPage(prefs(), nullptr));
    // 1000 ms lies beyond the slider's end, so it stands at its last position, 14, which is 700
    // ms.
    EXPECT_EQ(page->holdOffSlider()->value(), 14);
    page->holdOffSlider()->setFocus();
    QTest::keyClick(page->holdOffSlider(), Qt::Key_Left);
    // The move counts from where the slider stands and not from the stored 1000: 14 - 1 = 13, and
    // 13 * 50 = 650.
    EXPECT_EQ(catalog::prefixHoldOffMs.stored(prefs()), 650);
}

// No shortcut service is given, so this covers the recorder, the stored value and the tray icon's
// switch that depends on it, without registering anything with the system.
TEST_F(TabsTest, RecordingAndClearingTheGlobalPauseShortcut)
{
    Shown page(new AdvancedPage(prefs(), nullptr));
    ShortcutRecorder* recorder = page->recorder();
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Record Shortcut"));
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Press keys…"));

    // A letter alone is refused; the recorder keeps waiting.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, KEY_P + 8, 0, 0, QStringLiteral("p"));
    // The event carries the X keycode, evdev plus 8, which is what hotKeyForKeyPress() works from.
    // A plain P would be swallowed in every program if it became a global shortcut.
    QApplication::sendEvent(recorder, &letter);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_FALSE(prefs().contains(catalog::globalPauseShortcut.name()));

    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QKeyEvent chord(QEvent::KeyPress, Qt::Key_P, ctrlAlt, KEY_P + 8, 0, 0, QStringLiteral("p"));
    QApplication::sendEvent(recorder, &chord);
    EXPECT_FALSE(recorder->isRecording());
    // The exact text is compared because it is the form kept in the preferences file. 35 is the P
    // key, and 6144 is 4096 for control plus 2048 for option.
    EXPECT_EQ(prefs().stored(catalog::globalPauseShortcut.name()),
        QVariant(QStringLiteral("{\"carbonKeyCode\":35,\"carbonModifiers\":6144}")));
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+Alt+P"));
    EXPECT_TRUE(page->hasGlobalPauseShortcut());
    // The icon may be hidden once there is a shortcut, which leaves the user another way to reach
    // the program.
    EXPECT_TRUE(page->hideMenuBarSwitch()->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(page->hideMenuBarSwitch()->graphicsEffect())->opacity(), 1.0);
    EXPECT_TRUE(page->hideMenuBarRow()->subtitleView()->text().startsWith(
        QStringLiteral("Keep Parlomatic fully hidden. Use the shortcut to toggle.")));
    const QImage recorded = page.render(QStringLiteral("settings-advanced-shortcut"));
    // The enabled switch is drawn (its knob is far from the card colour).
    const QRect hideSwitch(page->hideMenuBarSwitch()->mapTo(page.get(), QPoint()), page->hideMenuBarSwitch()->size());
    // Walks along the middle row of the switch and counts the pixels that differ clearly from the
    // card. If the switch were not painted, the whole row would have the card's colour and the
    // count would be 0.
    int drawn = 0;
    for (int x = hideSwitch.left(); x <= hideSwitch.right(); ++x)
        drawn += test::colorDistance(recorded.pixelColor(x, hideSwitch.center().y()), PMTheme::card) > 60 ? 1 : 0;
    EXPECT_GE(drawn, 4) << "the switch is drawn";
    // The longer subtitle wraps, and its row grows to hold every line.
    const PMText* hideSubtitle = page->hideMenuBarRow()->subtitleView();
    // The row was first laid out with the shorter text, so this also shows that it grows when its
    // subtitle changes.
    EXPECT_GE(hideSubtitle->linesFor(hideSubtitle->width()).size(), 2);
    EXPECT_GE(hideSubtitle->height(), hideSubtitle->heightForWidth(hideSubtitle->width()));

    QTest::mouseClick(page->hideMenuBarSwitch(), Qt::LeftButton);
    EXPECT_EQ(catalog::hideMenuBarIcon.stored(prefs()), true);
    // Recording over it leaves the icon hidden; clearing shows it again.
    QTest::mouseClick(recorder, Qt::LeftButton, {}, QPoint(10, recorder->height() / 2));
    // The click above lands 10 pixels from the left edge, away from the clear button, so it starts
    // a new recording and keeps the old shortcut until a new one is pressed.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, KEY_F5 + 8, 0, 0);
    QApplication::sendEvent(recorder, &other);
    EXPECT_EQ(catalog::globalPauseShortcut.read(prefs()), (HotKey{96, 0}));
    // A shortcut is replaced by another with no moment without one, so there is no reason to bring
    // the icon back.
    EXPECT_EQ(catalog::hideMenuBarIcon.stored(prefs()), true);
    QTest::mouseClick(recorder, Qt::LeftButton, {}, recorder->clearButtonRect().center());
    EXPECT_FALSE(prefs().contains(catalog::globalPauseShortcut.name()));
    // Stored as false when the shortcut goes. With neither the icon nor a shortcut, the user would
    // have no way back to the program.
    EXPECT_EQ(catalog::hideMenuBarIcon.stored(prefs()), false);
    EXPECT_FALSE(page->hideMenuBarSwitch()->isEnabled());

    // Escape stops recording without a change.
    QTest::mouseClick(recorder, Qt::LeftButton);
    // Escape has to end the recording and not be taken as a key to record.
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(prefs().contains(catalog::globalPauseShortcut.name()));
}

// ---- permissions ------------------------------------------------------------

TEST_F(TabsTest, TheKeysWayIsShownWhileKeysWorkAndWhatToDoWhileTheyDoNot)
{
    test::FakePermissionState state;
    // The way the keys go is known from the start, but it stays hidden while they can't be sent;
    // the help is shown in its place.
    state.canPost = false;
    state.keysHelp = QStringLiteral("Your desktop did not allow Parlomatic to control the keyboard.");
    state.keysWay = QStringLiteral("your desktop's RemoteDesktop portal");
    const auto manager = test::makePermissionManager(state);
    // The plain pointer is there for the page's own methods. `Shown` owns the page and deletes it.
    auto* page = new PermissionsTabContent({*manager, nullptr, nullptr, QStringLiteral("help@x.example"), QString()});
    Shown shown(page, {640, 700});
    EXPECT_TRUE(page->accessibilityNote()->isVisible());
    EXPECT_EQ(page->accessibilityNoteText()->text(), state.keysHelp);
    EXPECT_FALSE(page->keysWay()->isVisible());

    // The fake changes without telling anyone. The page has to notice by its own polling, which is
    // why the card is awaited and not read at once.
    state.canPost = true;
    state.keysHelp.clear();
    ASSERT_TRUE(test::spinUntil([&] { return page->accessibilityCard()->isGranted(); }, 5000));
    EXPECT_FALSE(page->accessibilityNote()->isVisible());
    EXPECT_TRUE(page->keysWay()->isVisible());
    // The way is a phrase without a capital or a full stop, and the page builds the sentence
    // around it.
    EXPECT_EQ(page->keysWay()->text(), QStringLiteral("Keys go through your desktop's RemoteDesktop portal."));
    shown.render(QStringLiteral("settings-permissions-keys-way"));
}

TEST_F(TabsTest, PermissionCardsFollowTheAnswersAndThePollingEndsWithThePage)
{
    test::FakePermissionState state;
    // The two states differ in what showing the page does: a permission never requested is asked
    // for at once, while a denied one waits for its button.
    state.microphone = PermissionStatus::notRequested;
    state.speech = PermissionStatus::denied;
    state.canPost = false;
    const auto manager = test::makePermissionManager(state);
    auto* page = new PermissionsTabContent({*manager, nullptr, nullptr, QStringLiteral("help@x.example"), QString()});
    Shown shown(page, {640, 700});
    // Showing refreshes and asks for what was never asked.
    EXPECT_EQ(state.promptsAsked, 1);
    EXPECT_EQ(state.questions.front(), QList<PermissionKind>{PermissionKind::microphone});
    EXPECT_TRUE(page->isPolling());
    EXPECT_FALSE(page->microphoneCard()->isGranted());
    EXPECT_EQ(page->microphoneCard()->ctaButton()->text(), QStringLiteral("Grant"));
    EXPECT_EQ(page->speechCard()->ctaButton()->text(), QStringLiteral("Open Settings"));
    EXPECT_EQ(page->accessibilityCard()->ctaButton()->text(), QStringLiteral("Grant"));
    EXPECT_TRUE(page->accessibilityNote()->isVisible());
    shown.render(QStringLiteral("settings-permissions"));

    // Answers the waiting question with yes, as a user would in the dialog. The fake keeps the
    // callback until the test calls it.
    state.openPrompts.front()(true);
    state.canPost = true;
    // Nothing but polling can bring this in, so the wait also shows that the page really looks
    // again while it is open.
    ASSERT_TRUE(test::spinUntil([&] { return page->accessibilityCard()->isGranted(); }, 5000));
    EXPECT_TRUE(page->microphoneCard()->isGranted());
    EXPECT_FALSE(page->microphoneCard()->ctaButton()->isVisible());
    EXPECT_FALSE(page->accessibilityNote()->isVisible());
    shown.render(QStringLiteral("settings-permissions-granted"));

    // On a host whose refusals live in its own settings, a refused
    // permission opens its settings page and asks nothing.
    QTest::mouseClick(page->speechCard()->ctaButton(), Qt::LeftButton);
    EXPECT_EQ(state.panesOpened, std::vector<PermissionKind>{PermissionKind::speech});
    EXPECT_EQ(state.promptsAsked, 1);

    // Polling is tied to being shown and not to the page's lifetime: a hidden page stops looking
    // at the system, and showing it again takes this up.
    page->hide();
    EXPECT_FALSE(page->isPolling());
    page->show();
    EXPECT_TRUE(page->isPolling());
}

// On this host a refusal is the program's own stored answer: no settings
// page can undo it, so the card's button asks again and says so. Nothing to
// record from or no model: the card says what is missing and what to do, and
// its button looks again; nothing opens, nothing is asked.
TEST_F(TabsTest, ARefusalOnThisHostIsAskedAgainUnderALabelThatSaysSo)
{
    // The refusal is stored before the manager exists. It therefore reads as denied and not as
    // never requested, and no question may come up when the page opens.
    catalog::microphoneConsent.write(prefs(), false);
    // The probe below reads this variable each time it is called, so changing it is like pulling
    // the plug or putting it back.
    bool microphonePresent = true;
    test::FakePermissionState state;
    // The real HostPermissions decides here, over the test's own preferences; the dialog and the
    // settings panes are still fakes that count their calls. One probe is left null, and the
    // speech permission is expected to read as restricted.
    PermissionManager manager(
        std::make_unique<HostPermissions>(
            prefs(), HostPermissions::Probes{[&] { return microphonePresent; }, nullptr, [] { return true; }}),
        std::make_unique<test::FakeConsentPrompt>(state), std::make_unique<test::FakePanes>(state));
    auto* page = new PermissionsTabContent({manager, nullptr, nullptr, QStringLiteral("help@x.example"), QString()});
    Shown shown(page, {640, 700});
    EXPECT_EQ(state.promptsAsked, 0) << "showing the page asks only what was never asked";
    ASSERT_EQ(manager.microphone(), PermissionStatus::denied);
    ASSERT_EQ(manager.speech(), PermissionStatus::restricted);
    EXPECT_EQ(page->microphoneCard()->ctaButton()->text(), QStringLiteral("Grant"));
    EXPECT_EQ(page->speechCard()->ctaButton()->text(), QStringLiteral("Check again"));
    EXPECT_EQ(page->speechCard()->subtitleView()->text(), QStringLiteral("Speech recognizer unavailable"));
    shown.render(QStringLiteral("settings-permissions-refused"));

    QTest::mouseClick(page->microphoneCard()->ctaButton(), Qt::LeftButton);
    // The same denied state led to a settings page in the test above. Here the button has to ask
    // again, since the refusal is stored in the program's own preferences.
    ASSERT_EQ(state.promptsAsked, 1);
    EXPECT_EQ(state.questions.back(), QList<PermissionKind>{PermissionKind::microphone});
    EXPECT_TRUE(state.panesOpened.empty());
    state.openPrompts.back()(true);
    ASSERT_TRUE(test::spinUntil([&] { return page->microphoneCard()->isGranted(); }, 5000));
    // Kept so that the end of the test can show that the card returns to its usual words once the
    // microphone is back.
    const QString microphoneText = page->microphoneCard()->subtitleView()->text();

    QTest::mouseClick(page->speechCard()->ctaButton(), Qt::LeftButton);
    EXPECT_TRUE(state.panesOpened.empty()) << "no help box for a model to install";
    // The count stays at the one question from the microphone: looking again for a recognizer asks
    // the user nothing.
    EXPECT_EQ(state.promptsAsked, 1);

    // The microphone unplugged: nothing to ask for; the card says so.
    microphonePresent = false;
    // Called by hand in place of waiting for the next poll, so that the card can be checked at
    // once.
    manager.refresh();
    EXPECT_EQ(page->microphoneCard()->ctaButton()->text(), QStringLiteral("Check again"));
    EXPECT_EQ(page->microphoneCard()->subtitleView()->text(),
        QStringLiteral("No microphone found — connect one, then press Start."));
    shown.render(QStringLiteral("settings-permissions-no-microphone"));
    QTest::mouseClick(page->microphoneCard()->ctaButton(), Qt::LeftButton);
    EXPECT_TRUE(state.panesOpened.empty());
    EXPECT_EQ(state.promptsAsked, 1);
    // Plugged in again, Check again finds it.
    microphonePresent = true;
    // No refresh() comes before this click, so the button itself has to look again. The consent
    // given above is still stored, and the card is granted without another question.
    QTest::mouseClick(page->microphoneCard()->ctaButton(), Qt::LeftButton);
    EXPECT_TRUE(page->microphoneCard()->isGranted());
    EXPECT_EQ(page->microphoneCard()->subtitleView()->text(), microphoneText);
}

TEST_F(TabsTest, TheNewestCrashReportGoesToTheMailProgramOrTheFolderOpens)
{
    test::FakePermissionState state;
    const auto manager = test::makePermissionManager(state);
    const QString crashes = m_dir.filePath(QStringLiteral("crashes"));
    ASSERT_TRUE(QDir().mkpath(crashes));
    // `zzz.txt` sorts last but isn't a report. The files stay empty, as the time is taken from the
    // name.
    for (const char* name : {"crash-2026-12-16T23-59-59Z.log", "crash-2026-12-17T08-00-00Z.log", "zzz.txt"}) {
        QFile f(QDir(crashes).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The canonical path is what the draft is expected to carry, so the comparison holds when the
    // temporary folder is reached through a link.
    const QString newest
        = QFileInfo(QDir(crashes).filePath(QStringLiteral("crash-2026-12-17T08-00-00Z.log"))).canonicalFilePath();
    test::FakeMailComposer mail;
    test::FakeOpener opener;
    auto* page = new PermissionsTabContent({*manager, &mail, &opener, QStringLiteral("help@x.example"), crashes});
    Shown shown(page);
    QTest::mouseClick(page->sendCrashLogButton(), Qt::LeftButton);
    ASSERT_EQ(mail.drafts.size(), 1u);
    EXPECT_EQ(mail.drafts[0].recipients, QStringList{QStringLiteral("help@x.example")});
    EXPECT_EQ(mail.drafts[0].subject, QStringLiteral("Parlomatic crash log"));
    EXPECT_EQ(mail.drafts[0].attachments, QStringList{newest});
    // The user is told about it in this case too; the folder stays closed, because the mail
    // program took the draft.
    EXPECT_TRUE(test::spinUntil([&] { return page->crashAnswer()->isVisible(); }, 5000));
    EXPECT_TRUE(opener.openedPaths().isEmpty());

    // No mail program, or one that refuses: the folder opens and the user is told.
    for (const bool available : {false, true}) {
        // The first round has no mail program at all. The second has one that returns the failure
        // set below, so both ways into the fallback are taken.
        mail.available = available;
        mail.answer = failed(QStringLiteral("xdg-email failed with exit code 3"));
        // The opener keeps the paths of earlier rounds, so each round waits for one more than
        // before and not for a fixed count.
        const qsizetype before = opener.openedPaths().size();
        QTest::mouseClick(page->sendCrashLogButton(), Qt::LeftButton);
        ASSERT_TRUE(test::spinUntil([&] { return opener.openedPaths().size() == before + 1; }, 5000));
        EXPECT_EQ(opener.openedPaths().last(), QFileInfo(crashes).absoluteFilePath());
        // The answer names the folder, so the user can find the report even if the window that
        // opens is overlooked.
        EXPECT_TRUE(page->crashAnswer()->text().contains(crashes)) << page->crashAnswer()->text().toStdString();
    }
    shown.render(QStringLiteral("settings-permissions-crash-fallback"));
}

// ---- about ------------------------------------------------------------------

TEST_F(TabsTest, AboutShowsTheProductAndEveryRowOpensItsAddress)
{
    test::FakeOpener opener;
    Shown page(new AboutPage({QStringLiteral("0.1.0"), QStringLiteral("42"), QStringLiteral("https://x.example"),
                                 QStringLiteral("help@x.example")},
                   &opener),
        {640, 640});
    const QImage image = page.render(QStringLiteral("settings-about"));
    EXPECT_EQ(page->versionView()->text(), QStringLiteral("Version 0.1.0 \u00b7 build 42"));
    // The icon's size is fixed, whatever the size of the window.
    EXPECT_EQ(page->icon()->size(), QSize(92, 92));
    // The hero is centred; the chips sit at the leading edge of the column.
    const QPoint iconCentre = centreIn(page->icon(), page.get());
    EXPECT_NEAR(iconCentre.x(), page->width() / 2, 10);
    const QRect chipsRect(page->chips()->mapTo(page.get(), QPoint()), page->chips()->size());
    // Looks 2 pixels in from the left end of the strip. If the chips were centred in it, there
    // would be no child at that point.
    const QWidget* firstChip = page->chips()->childAt(QPoint(2, page->chips()->height() / 2));
    ASSERT_NE(firstChip, nullptr);
    EXPECT_LE(firstChip->mapTo(page.get(), QPoint()).x(), chipsRect.left() + 2);
    // Sampled 2 pixels below the chip's upper edge, above its text, so that the letters don't
    // change the colour.
    EXPECT_COLOR_NEAR(
        image.pixelColor(firstChip->mapTo(page.get(), QPoint(firstChip->width() / 2, 2))), PMTheme::card, 30);

    const QList<QUrl> expected{QUrl(QStringLiteral("https://x.example")),
        QUrl(QStringLiteral("https://x.example/privacy")), QUrl(QStringLiteral("https://x.example/terms")),
        QUrl(QStringLiteral("mailto:help@x.example"))};
    // The rows come in the same order as `expected`: website, privacy, terms, support.
    for (int i = 0; i < 4; ++i) {
        LinkRow* row = page->linkRows()[static_cast<std::size_t>(i)];
        // The empty middle of the row is the link too.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2 + 40, row->height() / 2));
        // One click has to open one address. The count is awaited, since the opener may be called
        // from another thread.
        ASSERT_TRUE(test::spinUntil([&] { return opener.openedUrls().size() == i + 1; }, 5000));
        EXPECT_EQ(opener.openedUrls().last(), expected[i]);
    }
}

// A version and a build that are missing get their defaults, while an address that can't be a link
// gets none: its row is shown, but disabled.
TEST_F(TabsTest, AboutFallsBackAndLeavesBadAddressesWithoutALink)
{
    test::FakeOpener opener;
    Shown page(new AboutPage({QString(), QString(), QStringLiteral("not a url"), QStringLiteral("nobody")}, &opener));
    EXPECT_EQ(page->versionView()->text(), QStringLiteral("Version 1.0 \u00b7 build 1"));
    for (LinkRow* row : page->linkRows()) {
        EXPECT_FALSE(row->isEnabled());
        // Qt gives no clicks to a disabled widget, so this must come to nothing.
        QTest::mouseClick(row, Qt::LeftButton);
    }
    // Gives a wrongly started opening the chance to arrive before the list is checked.
    QApplication::processEvents();
    EXPECT_TRUE(opener.openedUrls().isEmpty());
    page.render(QStringLiteral("settings-about-fallbacks"));
}

} // namespace
} // namespace pm
