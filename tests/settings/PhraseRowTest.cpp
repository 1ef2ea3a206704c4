// One phrase row offscreen: what it shows for each kind of phrase, its looks
// enabled, disabled and hovered, and its callbacks.

#include "SettingsHarness.h"
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMText.h"
#include "design/Theme.h"
#include "settings/PhraseDeleteConfirmation.h"
#include "settings/PhraseList.h"
#include "settings/PhraseRow.h"
#include "support/AppsSandbox.h"

#include <QtTest/QTest>

namespace pm::test {
namespace {

// The id is derived from the trigger, so a trigger has the same id in every run, and two phrases
// made with one trigger share it. The default cooldown is what the "2.0s" chips below come from.
Phrase make(const QString& trigger, Action action, bool enabled = true, double cooldown = 2.0)
{
    return Phrase::make(QUuid::createUuidV5(QUuid(), trigger), trigger, std::move(action), enabled, cooldown, 0,
        QDateTime::fromSecsSinceEpoch(1'690'000'000, Qt::UTC));
}

// Records the row's callbacks as words in the order they come, so a test can compare the whole
// sequence and also notice a call it did not expect.
struct Calls {
    std::vector<std::string> log;
    PhraseRow::Callbacks callbacks()
    {
        // The order must follow the members of Callbacks: toggle, edit, delete, test. The last
        // three take no arguments, so swapping them would still compile. Each captures this, so
        // the object must stay in place for as long as a row can call it.
        return {[this](bool on) { log.push_back(on ? "toggle on" : "toggle off"); }, [this] { log.push_back("edit"); },
            [this] { log.push_back("delete"); }, [this] { log.push_back("test"); }};
    }
};

class PhraseRowTest : public ::testing::Test {
protected:
    ManualAnimationClock clock;
    // Declared after the clock it refers to, so it is destroyed before it.
    ScopedAnimationClock scoped{clock};
    Calls calls;

    // A row in a holder on the window background, away from the pointer, as the page holds it.
    PhraseRow* row(const Phrase& p)
    {
        auto holder = std::make_unique<QWidget>();
        QPalette dark = holder->palette();
        dark.setColor(QPalette::Window, PMTheme::windowBackground);
        holder->setPalette(dark);
        holder->setAutoFillBackground(true);
        // The holder owns the row as its parent widget; the pointer given to the test stays good
        // until the fixture is torn down.
        auto* r = new PhraseRow(p, SummaryContext{}, calls.callbacks(), holder.get(), &clock);
        // The height is the row's own hint, taken before it is shown; the width is fixed at 675.
        // The holder gets the same size, so its image is exactly the row on its background.
        const int h = r->sizeHint().height();
        r->setGeometry(0, 0, 675, h);
        holder->setGeometry(2000, 2000, 675, h);
        holder->show();
        QApplication::processEvents();
        leave(*r);
        // Moving the unique_ptr leaves the widget where it is, so r remains valid.
        holders.push_back(std::move(holder));
        return r;
    }
    // Declared last and so destroyed first: the rows go while the clock and the call log they
    // refer to still exist.
    std::vector<std::unique_ptr<QWidget>> holders;
};

TEST_F(PhraseRowTest, ShowsTheTriggerQuotedTheSummaryAndTheChips)
{
    struct Case {
        const char* name;
        Phrase phrase;
        QString summary;
        QStringList chips;
    };
    // Three steps of different kinds; the chip counts the steps, not what they do.
    const Action macro = Action::macro({Action::openApp(QStringLiteral("org.gnome.TextEditor")), Action::wait(500),
        Action::shortcut(45, ModifierSet::control())});
    // An empty summary in a case means that no wording is fixed for it, not that the row should
    // show nothing. A macro has a steps chip beside the cooldown even when it has no steps.
    for (const Case& c : {
             Case{"shortcut", make(QStringLiteral("copy that"), Action::shortcut(8, ModifierSet::command())),
                 QStringLiteral("Press Super+C"), {"2.0s"}},
             // As the editor's stepper shows it (Qt rounds the half up, the C library to even).
             Case{"cooldown 0.25", make(QStringLiteral("mute"), Action::toggleMute(), true, 0.25), {}, {"0.3s"}},
             Case{"macro of three", make(QStringLiteral("write"), macro), {}, {"2.0s", "3 steps"}},
             Case{"empty macro", make(QStringLiteral("nothing"), Action::macro({})), {}, {"2.0s", "0 steps"}},
             Case{"markup stays text", make(QStringLiteral("<b>bold</b> &amp;"), Action::openSettings()), {}, {"2.0s"}},
         }) {
        SCOPED_TRACE(c.name);
        PhraseRow* r = row(c.phrase);
        EXPECT_EQ(r->triggerView()->text(), QStringLiteral("“") + c.phrase.trigger + QStringLiteral("”"));
        // The expected text comes from the form's own summary, so the row and the editor can't
        // drift apart. The literal in the first case pins the wording itself.
        EXPECT_EQ(r->summaryView()->text(), ActionFormState(c.phrase.action).summary(SummaryContext{}));
        if (!c.summary.isEmpty()) {
            EXPECT_EQ(r->summaryView()->text(), c.summary);
        }
        EXPECT_FALSE(r->summaryView()->text().isEmpty());
        EXPECT_EQ(r->chips(), c.chips);
        // row() sized the widget by its hint before showing it; equality here means that showing
        // it did not change the hint.
        EXPECT_EQ(r->height(), r->sizeHint().height());
    }
}

// An icon is an application's id, or none, with a symbol's name. A macro takes the application's
// icon only if its first step is a plain openApp: openApp then wait gives the application, while
// wait then openApp, or openAppThenShortcut as the first step, gives the stack symbol.
TEST_F(PhraseRowTest, TheIconIsTheActionsSymbolOrTheApplicationsIcon)
{
    struct Case {
        const char* name;
        Action action;
        phraseList::RowIcon icon;
    };
    const QString app = QStringLiteral("org.example.Editor");
    for (const Case& c : {
             Case{"shortcut", Action::shortcut(8, ModifierSet::command()), {{}, "keyboard"}},
             Case{"open app", Action::openApp(app), {app, "app"}},
             Case{"open app then shortcut", Action::openAppThenShortcut(app, Shortcut{8, ModifierSet::command()}),
                 {app, "app"}},
             Case{"url", Action::openURL(QStringLiteral("https://debian.org")), {{}, "link"}},
             Case{"folder", Action::openFolder(QStringLiteral("~"), false), {{}, "folder"}},
             Case{"window", Action::windowAction(WindowAction::missionControl),
                 {{}, symbolName(WindowAction::missionControl)}},
             Case{"system", Action::systemControl(SystemAction::volumeUp), {{}, symbolName(SystemAction::volumeUp)}},
             Case{"script", Action::appleScript(QStringLiteral("true")), {{}, "applescript"}},
             Case{"shortcuts tool", Action::runShortcut(QStringLiteral("x")), {{}, "wand.and.stars"}},
             Case{"wait", Action::wait(10), {{}, "hourglass"}},
             Case{"mute", Action::toggleMute(), {{}, "mic.slash"}},
             Case{"settings", Action::openSettings(), {{}, "gearshape"}},
             Case{"macro opening an app first", Action::macro({Action::openApp(app), Action::wait(1)}), {app, "app"}},
             Case{"macro opening an app then a shortcut first",
                 Action::macro({Action::openAppThenShortcut(app, Shortcut{8, ModifierSet::command()})}),
                 {{}, "rectangle.stack"}},
             Case{"macro of something else", Action::macro({Action::wait(1), Action::openApp(app)}),
                 {{}, "rectangle.stack"}},
             Case{"macro without steps", Action::macro({}), {{}, "rectangle.stack"}},
         }) {
        EXPECT_EQ(phraseList::rowIcon(c.action), c.icon) << c.name;
    }
}

// An installed application shows its own icon; one not installed, and an
// empty identifier, the "app" tile.
TEST_F(PhraseRowTest, AnInstalledApplicationShowsItsIconAndAMissingOneTheAppTile)
{
    AppsSandbox apps;
    // One solid colour, so any pixel taken inside the drawn icon tells it from the tile.
    QImage red(38, 38, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QString iconPath = apps.systemDir(0) + QStringLiteral("/red.png");
    // QImage::save does not create folders, so the folder has to exist first.
    QDir().mkpath(apps.systemDir(0));
    ASSERT_TRUE(red.save(iconPath));
    // Icon names a file instead of a themed icon, so the result does not depend on the icon themes
    // of the machine.
    apps.write(apps.systemApps(0), QStringLiteral("org.example.Red.desktop"),
        "[Desktop Entry]\nType=Application\nName=Red\nExec=true\nIcon=" + iconPath.toUtf8() + "\n");

    struct Case {
        const char* name;
        QString id;
        QColor centre;
    };
    // The tile's colour is translucent, so what is expected is its blend over the card, not the
    // colour itself.
    for (const Case& c :
        {Case{"installed", QStringLiteral("org.example.Red"), QColor(255, 0, 0)},
            Case{"not installed", QStringLiteral("org.example.Missing"), composite(PMTheme::accentSoft, PMTheme::card)},
            Case{"empty", QString(), composite(PMTheme::accentSoft, PMTheme::card)}}) {
        SCOPED_TRACE(c.name);
        PhraseRow* r = row(make(QStringLiteral("open it"), Action::openApp(c.id)));
        const QImage image
            = render(*r->parentWidget(), QStringLiteral("settings-row-icon-%1").arg(c.name).replace(' ', '-'));
        // The sample lies 3 pixels in from the icon's top left corner. The row sits at 0,0 in its
        // holder, so a position in the row is also one in the holder's image.
        const QPoint corner = r->iconView()->mapTo(r, QPoint(3, 3));
        EXPECT_COLOR_NEAR(image.pixelColor(corner), c.centre, 12);
    }
}

TEST_F(PhraseRowTest, ADisabledPhraseIsDimmedAndHoverBrightensTheCard)
{
    PhraseRow* on = row(make(QStringLiteral("lock screen"), Action::systemControl(SystemAction::lockScreen)));
    PhraseRow* off = row(make(QStringLiteral("lock screen"), Action::systemControl(SystemAction::lockScreen), false));
    const QImage onImage = render(*on->parentWidget(), QStringLiteral("settings-row-enabled"));
    const QImage offImage = render(*off->parentWidget(), QStringLiteral("settings-row-disabled"));
    // Halfway across and 4 pixels above the bottom edge, where the card's plain fill is expected.
    const QPoint inside(on->width() / 2, on->height() - 4);
    EXPECT_COLOR_NEAR(onImage.pixelColor(inside), PMTheme::card, 2);
    // The dimmed card is blended at 0.65 over the window background: a channel of 40 over 20
    // becomes 26 + 7 = 33.
    EXPECT_COLOR_NEAR(
        offImage.pixelColor(inside), composite(palette::withAlpha(PMTheme::card, 0.65), PMTheme::windowBackground), 3);
    EXPECT_TRUE(on->toggle()->isChecked());
    EXPECT_FALSE(off->toggle()->isChecked());
    EXPECT_EQ(on->triggerView()->color(), PMTheme::textPrimary);
    EXPECT_EQ(off->triggerView()->color(), PMTheme::textTertiary);

    EXPECT_DOUBLE_EQ(on->buttonsOpacity(), PhraseRow::idleButtonsOpacity);
    hover(*on, inside);
    EXPECT_TRUE(on->isHovered());
    // The hover flag turns at once, but the buttons fade on the manual clock. Advancing it by 200
    // ms finishes the fade without real waiting, which is why an exact 1.0 can be expected.
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(on->buttonsOpacity(), 1.0);
    const QImage hovered = render(*on->parentWidget(), QStringLiteral("settings-row-hovered"));
    EXPECT_COLOR_NEAR(hovered.pixelColor(inside), PMTheme::raised, 2);
    leave(*on);
    EXPECT_FALSE(on->isHovered());
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(on->buttonsOpacity(), PhraseRow::idleButtonsOpacity);

    // A disabled phrase's buttons still work.
    QTest::mouseClick(off->testButton(), Qt::LeftButton);
    QTest::mouseClick(off->editButton(), Qt::LeftButton);
    // Both rows write to this one log, so the exact match also shows that hovering the other row
    // called nothing.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"test", "edit"}));
}

// A click only asks: the callback gets the opposite of the shown value, and the switch moves when
// setPhrase brings the new one. Here it shows on, the click logs "toggle off" and it still shows
// on; after setPhrase with enabled false it shows off, and the next click logs "toggle on".
TEST_F(PhraseRowTest, TheSwitchAsksAndKeepsItsValueUntilThePhraseChanges)
{
    Phrase p = make(QStringLiteral("copy"), Action::shortcut(8, ModifierSet::command()));
    PhraseRow* r = row(p);
    QTest::mouseClick(r->toggle(), Qt::LeftButton);
    EXPECT_EQ(calls.log, std::vector<std::string>{"toggle off"});
    EXPECT_TRUE(r->toggle()->isChecked()) << "until the page passes the stored phrase";
    p.enabled = false;
    r->setPhrase(p);
    EXPECT_FALSE(r->toggle()->isChecked());
    QTest::mouseClick(r->toggle(), Qt::LeftButton);
    EXPECT_EQ(calls.log.back(), "toggle on");
}

TEST_F(PhraseRowTest, DeleteOnlyAfterTheConfirmationAndCancelCallsNothing)
{
    PhraseRow* r = row(make(QStringLiteral("<i>tidy</i>"), Action::wait(5)));
    QTest::mouseClick(r->deleteButton(), Qt::LeftButton);
    // A QPointer turns null if the dialog is deleted on closing, where a plain pointer would
    // dangle.
    QPointer<PhraseDeleteConfirmation> ask = r->confirmation();
    ASSERT_NE(ask, nullptr);
    // The trigger's markup has to appear letter for letter in the message, not as italics.
    EXPECT_EQ(ask->messageView()->text(), "“<i>tidy</i>” will be removed. This can't be undone.");
    const QImage asked = render(*ask, QStringLiteral("settings-row-delete-confirmation"));
    // Red, as destructive controls are; the gradient is for going on.
    const QPoint deleteFill = ask->deleteButton()->mapTo(ask, QPoint(14, ask->deleteButton()->height() / 2));
    EXPECT_COLOR_NEAR(asked.pixelColor(deleteFill), PMTheme::red, 14);
    // Opening the confirmation must not call anything by itself.
    EXPECT_TRUE(calls.log.empty());
    ask->reject(); // Escape or the window's close button
    QApplication::processEvents();
    EXPECT_TRUE(calls.log.empty());

    QTest::mouseClick(r->deleteButton(), Qt::LeftButton);
    // Fetched again, because the confirmation closed above is not assumed to be the one now open.
    ask = r->confirmation();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->deleteButton(), Qt::LeftButton);
    // The log was never cleared, so a single entry proves that the cancelled attempt left nothing
    // behind and that the confirmed one called delete once.
    EXPECT_EQ(calls.log, std::vector<std::string>{"delete"});
}

} // namespace
} // namespace pm::test
