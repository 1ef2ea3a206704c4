/*
 * Drives toggle, stepper, text field and pill controls bound to preference keys, and checks
 * traffic in both directions between control and store. Page binds the controls in its
 * constructor, so a test fills the store first when it wants to see how stored values are shown.
 * Clicks and key presses then go through real widget events, and the result is read back from the
 * store through the key. Writes made directly on a key are expected to move the controls at once,
 * without a turn of the event loop. Each test keeps its JSON file in a temporary directory of its
 * own, so no stored value leaks between tests.
 */
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMSteppers.h"
#include "design/PMTextField.h"
#include "design/PreferenceBinding.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pm;

namespace {

const Pref<bool> flagKey{"flag", true};
// The range 0 to 700 in steps of 50 limits what the user can enter, not what can be stored or
// read. The tests below write 2000 and -100 under this key and expect both back unchanged.
const Pref<int> holdOffKey{"holdOffMs", 250, WhenAbsent::meansDefault, PreferenceRange{0, 700, 50}};
const Pref<QString> textKey{"text", QString()};
const Pref<QString> targetKey{"target", QStringLiteral("builtIn")};

// One of each bound control on one page, as a settings page builds them.
struct Page {
    explicit Page(Preferences& preferences)
    {
        // The member initialisers have already created the controls when this body runs. Adding
        // them to the layout of `widget` makes them its children, which is what gives the raw
        // pointers below an owner.
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(toggle);
        layout->addWidget(stepper);
        layout->addWidget(field);
        layout->addWidget(builtIn);
        layout->addWidget(active);
        bindPreference(toggle, preferences, flagKey);
        bindPreference(stepper, preferences, holdOffKey);
        bindPreference(field, preferences, textKey);
        bindPreference(
            {{builtIn, QStringLiteral("builtIn")}, {active, QStringLiteral("active")}}, preferences, targetKey);
        // The page goes through its full show sequence without appearing on the desktop. Handling
        // the pending events here means that a write caused by showing the page would happen
        // before the constructor returns, where the tests can notice it.
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        QCoreApplication::processEvents();
    }
    QString chosen() const
    {
        // Equal states mean that the pair is not exclusive or that nothing is chosen. Both get a
        // word of their own, so a failed comparison says which one it was.
        if (builtIn->isChecked() == active->isChecked())
            return builtIn->isChecked() ? QStringLiteral("both") : QStringLiteral("none");
        return builtIn->isChecked() ? QStringLiteral("builtIn") : QStringLiteral("active");
    }

    // Held by value, so destroying the Page destroys this widget and with it the child controls.
    // The pointers below must not be deleted separately or used after that.
    QWidget widget;
    PMInlineToggle* toggle = new PMInlineToggle;
    // Starts at 0 while the key's default is 250, so a binding that failed to load the value would
    // show up even with nothing stored.
    PMNumberStepper* stepper = new PMNumberStepper(0, 0, 700, 50, QStringLiteral("ms"));
    PMTextField* field = new PMTextField;
    PMButton* builtIn = new PMButton(ButtonStyle::secondaryPill, QStringLiteral("Built-in"));
    PMButton* active = new PMButton(ButtonStyle::secondaryPill, QStringLiteral("Active"));
};

QByteArray contents(const QString& path)
{
    // A file that can't be opened reads as empty. Comparing two calls therefore also notices a
    // file that came into being between them with something in it.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every key holds the same stored value; each control shows what its key
// reads, and building and showing the page writes nothing.
TEST(PreferenceBinding, APageShowsWhatIsStoredAndWritesNothing)
{
    struct Case {
        const char* name;
        QVariant stored; // invalid: absent
        bool toggle;
        int stepper;
        const char* text;
        const char* chosen;
    };
    // One value goes under all four keys, so each row also shows how a key reads a foreign type.
    // The number 2000 reads as true for the flag and falls back to the defaults for the text and
    // the choice, while 312.6 is rounded to 313 for the stepper. A string gives the flag and the
    // stepper their defaults, true and 250. An unknown choice selects no pill instead of falling
    // back to the default one.
    const Case cases[] = {
        {"absent", QVariant(), true, 250, "", "builtIn"},
        {"false", false, false, 250, "", "builtIn"},
        {"zero", 0, false, 0, "", "builtIn"},
        {"above the stepper's range", 2000, true, 2000, "", "builtIn"},
        {"below the stepper's range", -100, true, -100, "", "builtIn"},
        {"a real", 312.6, true, 313, "", "builtIn"},
        {"a choice's value", QStringLiteral("active"), true, 250, "active", "active"},
        {"no choice's value", QStringLiteral("elsewhere"), true, 250, "elsewhere", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        Preferences preferences(path);
        for (const QString& name : {flagKey.name(), holdOffKey.name(), textKey.name(), targetKey.name()})
            preferences.setValue(name, c.stored);
        // Taken after the values are set and before the page exists, so any difference found later
        // comes from building or showing the page.
        const QByteArray before = contents(path);

        Page page(preferences);
        EXPECT_EQ(page.toggle->isChecked(), c.toggle);
        EXPECT_EQ(page.stepper->value(), c.stepper);
        // The label must agree with the value even outside the stepper's own limits, so 2000 is
        // shown as "2000 ms" and not as "700 ms".
        EXPECT_EQ(page.stepper->displayedText(), QStringLiteral("%1 ms").arg(c.stepper));
        EXPECT_EQ(page.field->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(page.chosen(), QString::fromUtf8(c.chosen));

        EXPECT_EQ(contents(path), before) << "showing a page rewrote the file";
        for (const QString& name : {flagKey.name(), holdOffKey.name(), textKey.name(), targetKey.name()}) {
            const auto stored = preferences.stored(name);
            // Setting an invalid QVariant is expected to leave the key absent, so the "absent" row
            // must find nothing here. The assertion stops the test on a mismatch.
            ASSERT_EQ(stored.has_value(), c.stored.isValid()) << name.toStdString();
            if (stored) {
                // Comparing types catches a value written back in the control's own type, such as
                // the real 312.6 returning as an integer.
                EXPECT_EQ(stored->typeId(), c.stored.typeId()) << name.toStdString();
            }
        }
    }
}

TEST(PreferenceBinding, AnOutOfRangeValueStaysUntilTheUserChangesThatControl)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    holdOffKey.write(preferences, 2000);
    {
        // The inner scope destroys this first page before the second is built, so the second has
        // only the store to take its value from.
        Page page(preferences);
        EXPECT_EQ(page.stepper->value(), 2000);
        // Other controls of the page change; the hold-off is left alone.
        QTest::mouseClick(page.toggle, Qt::LeftButton);
        EXPECT_EQ(holdOffKey.stored(preferences), 2000);
    }
    // Built afresh, as at the next tab switch: still as stored.
    Page page(preferences);
    EXPECT_EQ(page.stepper->value(), 2000);
    EXPECT_EQ(holdOffKey.stored(preferences), 2000);
    // One step down from 2000 would be 1950, still above the range, so the expected result is the
    // upper bound 700.
    QTest::mouseClick(page.stepper->minusButton(), Qt::LeftButton);
    EXPECT_EQ(holdOffKey.stored(preferences), 700) << "the user's tap is held to the range";
}

TEST(PreferenceBinding, UserChangesWriteTheKeyAndChangesElsewhereMoveTheControl)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    Page page(preferences);

    QTest::mouseClick(page.toggle, Qt::LeftButton);
    EXPECT_EQ(flagKey.stored(preferences), false);
    // Nothing is stored yet, so the step starts from the default shown: 250 + 50 = 300.
    QTest::mouseClick(page.stepper->plusButton(), Qt::LeftButton);
    EXPECT_EQ(holdOffKey.stored(preferences), 300);
    // The text is expected in the store straight after typing, with no Return key and no loss of
    // focus to commit it.
    QTest::keyClicks(page.field->lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(textKey.stored(preferences), QStringLiteral("ab"));
    QTest::mouseClick(page.active, Qt::LeftButton);
    EXPECT_EQ(targetKey.stored(preferences), QStringLiteral("active"));
    EXPECT_EQ(page.chosen(), QStringLiteral("active"));
    // An ordinary checkable button would switch itself off on a second click, and chosen() would
    // then return "none".
    QTest::mouseClick(page.active, Qt::LeftButton);
    EXPECT_EQ(page.chosen(), QStringLiteral("active")) << "the chosen pill stays chosen";

    // Written elsewhere (another window, a second page of the same key).
    flagKey.write(preferences, true);
    // 650 differs from the 300 stored by the click above, so the stepper can only show it if the
    // change reached the control.
    holdOffKey.write(preferences, 650);
    textKey.write(preferences, QStringLiteral("from elsewhere"));
    targetKey.write(preferences, QStringLiteral("builtIn"));
    EXPECT_TRUE(page.toggle->isChecked());
    EXPECT_EQ(page.stepper->value(), 650);
    EXPECT_EQ(page.field->text(), QStringLiteral("from elsewhere"));
    EXPECT_EQ(page.chosen(), QStringLiteral("builtIn"));

    // Removed: the controls show the defaults, and still write nothing.
    for (const QString& name : {flagKey.name(), holdOffKey.name(), textKey.name(), targetKey.name()})
        preferences.remove(name);
    EXPECT_TRUE(page.toggle->isChecked());
    EXPECT_EQ(page.stepper->value(), 250);
    EXPECT_EQ(page.field->text(), QString());
    EXPECT_EQ(page.chosen(), QStringLiteral("builtIn"));
    // Moving a control to its default must not count as a user change. If it did, the binding
    // would put back the key that was just removed.
    for (const QString& name : {flagKey.name(), holdOffKey.name(), textKey.name(), targetKey.name()})
        EXPECT_FALSE(preferences.contains(name)) << name.toStdString();
}

TEST(PreferenceBinding, TheBindingEndsWithItsControl)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    auto page = std::make_unique<Page>(preferences);
    // Destroys the widget and its bound controls while the preferences live on, so the writes that
    // follow run with no control left to update.
    page.reset();
    flagKey.write(preferences, false); // would reach a deleted toggle
    holdOffKey.write(preferences, 100);
    EXPECT_EQ(holdOffKey.stored(preferences), 100);
}

} // namespace
