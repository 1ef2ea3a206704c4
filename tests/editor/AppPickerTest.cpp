/*
 * Exercises the application picker row and the chooser dialog it opens, using a fake catalogue of
 * four entries. A click on the row's button opens the dialog, typing narrows its list, and Return
 * or a double click hands the chosen identifier back to the picker, which updates its label and
 * emits bundleIDChanged. Setting the identifier from code changes the label but emits nothing. The
 * dialog is reached through picker.chooser(), which is null again once a finished dialog has been
 * deleted.
 */
#include "EditorFakes.h"
#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/AppPicker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace pm {
namespace {

// GoogleTest builds a new fixture for each test, so no choice or open dialog carries over from one
// to the next.
class Apps : public ::testing::Test {
protected:
    Apps()
    {
        picker.setAttribute(Qt::WA_DontShowOnScreen);
        picker.show();
        picker.resize(360, picker.sizeHint().height());
    }
    // Must stay above the picker: members are initialised in the order of declaration, and the
    // picker's initialiser reads the catalogue.
    std::shared_ptr<test::FakeApplications> catalog
        = std::make_shared<test::FakeApplications>(QMap<QString, QString>{{"org.gnome.Calculator", "Calculator"},
            {"org.gnome.TextEditor", "Text Editor"}, {"firefox-esr", "Firefox ESR"}, {"org.kde.kcalc", "KCalc"}});
    AppPicker picker{catalog};
};

TEST_F(Apps, TheRowNamesTheApplicationOrItsIdOrNone)
{
    EXPECT_EQ(picker.label()->text(), QStringLiteral("No app selected"));
    EXPECT_EQ(picker.label()->color(), PMTheme::textSecondary);
    picker.setBundleID(QStringLiteral("org.gnome.Calculator"));
    EXPECT_EQ(picker.displayName(), QStringLiteral("Calculator"));
    EXPECT_EQ(picker.label()->text(), QStringLiteral("Calculator"));
    EXPECT_EQ(picker.label()->color(), PMTheme::textPrimary);
    test::render(picker, QStringLiteral("editor-app-picker"), PMTheme::card);
    // An identifier that the catalogue doesn't know has no display name, so the row shows the raw
    // identifier in the secondary colour.
    picker.setBundleID(QStringLiteral("com.example.NotInstalled"));
    EXPECT_EQ(picker.displayName(), QString());
    EXPECT_EQ(picker.label()->text(), QStringLiteral("com.example.NotInstalled"));
    EXPECT_EQ(picker.label()->color(), PMTheme::textSecondary);
    EXPECT_EQ(picker.bundleID(), QStringLiteral("com.example.NotInstalled")) << "kept until the user picks";
}

TEST_F(Apps, FilteringAndPickingSetsTheIdAndOnlyThen)
{
    QSignalSpy changed(&picker, &AppPicker::bundleIDChanged);
    picker.setBundleID(QStringLiteral("firefox-esr"));
    EXPECT_EQ(changed.count(), 0);

    test::click(*picker.chooseButton(), picker.chooseButton()->rect().center());
    AppChooserDialog* chooser = picker.chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isModal() || chooser->windowModality() == Qt::WindowModal);
    EXPECT_EQ(chooser->listedIDs().size(), 4);
    EXPECT_EQ(chooser->searchField()->lineEdit()->accessibleName(), QStringLiteral("Search applications"));
    EXPECT_EQ(chooser->list()->accessibleName(), QStringLiteral("Applications"));
    QTest::keyClicks(chooser->searchField()->lineEdit(), QStringLiteral("calc"));
    // The search ignores case: "calc" finds both Calculator and KCalc.
    EXPECT_EQ(chooser->listedIDs(), QStringList({"org.gnome.Calculator", "org.kde.kcalc"}));
    test::render(*chooser, QStringLiteral("editor-app-chooser"));
    // The keys go to the search field, yet Down moves the selection in the list. The filtered list
    // starts on its first row, so one step reaches KCalc and Return takes it.
    QTest::keyClick(chooser->searchField()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(chooser->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("org.kde.kcalc"));
    EXPECT_EQ(picker.bundleID(), QStringLiteral("org.kde.kcalc"));
    EXPECT_EQ(picker.label()->text(), QStringLiteral("KCalc"));
    // No event loop runs in the test, so an object released with deleteLater() would stay alive.
    // Sending the deferred deletions by hand lets chooser() turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picker.chooser(), nullptr) << "closed after the choice";

    // Nothing found: Return and Choose do nothing; Escape closes without a choice.
    test::click(*picker.chooseButton(), picker.chooseButton()->rect().center());
    chooser = picker.chooser();
    ASSERT_NE(chooser, nullptr);
    QTest::keyClicks(chooser->searchField()->lineEdit(), QStringLiteral("nothing like it"));
    EXPECT_TRUE(chooser->listedIDs().isEmpty());
    EXPECT_FALSE(chooser->chooseButton()->isEnabled());
    QTest::keyClick(chooser->searchField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(chooser->isVisible());
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_FALSE(chooser->isVisible());
    // Still the one signal from the first choice: neither Return on an empty list nor Escape added
    // another.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.bundleID(), QStringLiteral("org.kde.kcalc"));
}

TEST_F(Apps, ADoubleClickTakesTheRowAndTheListDiesWithThePicker)
{
    // A picker of its own and not the fixture's, because this test destroys it while its dialog is
    // open.
    auto owned = std::make_unique<AppPicker>(catalog);
    owned->setAttribute(Qt::WA_DontShowOnScreen);
    owned->show();
    QSignalSpy changed(owned.get(), &AppPicker::bundleIDChanged);
    test::click(*owned->chooseButton(), owned->chooseButton()->rect().center());
    // A QPointer turns null when its object is deleted, which is what the last check relies on; a
    // raw pointer would dangle.
    QPointer<AppChooserDialog> chooser = owned->chooser();
    ASSERT_TRUE(chooser);
    QListWidget* list = chooser->list();
    // Row 1 is the calculator because QMap keeps its keys sorted and firefox-esr comes before
    // org.gnome.Calculator. Ordered by name, this row would be Firefox ESR.
    const QRect second = list->visualItemRect(list->item(1));
    // A double click, as the window system delivers it: press, release, then
    // the second press as a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    // Exactly one signal: the single click that starts the double click only selects the row and
    // must not choose it as well.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("org.gnome.Calculator"));

    test::click(*owned->chooseButton(), owned->chooseButton()->rect().center());
    chooser = owned->chooser();
    ASSERT_TRUE(chooser);
    // No deferred deletions are sent after this, so the dialog has to go together with the picker,
    // at once.
    owned.reset();
    EXPECT_FALSE(chooser) << "an open list never outlives its picker";
}

} // namespace
} // namespace pm
