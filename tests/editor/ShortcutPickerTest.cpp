#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/ActionFormState.h"
#include "editor/ShortcutPicker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pm {
namespace {

// What the sheet does with the picker: holds the step's values and takes
// every change the picker reports.
struct BoundStep {
    std::optional<std::uint16_t> keyCode;
    ModifierSet modifiers;
    int writes = 0;
    void bind(ShortcutPicker& picker)
    {
        picker.setShortcut(keyCode, modifiers);
        QObject::connect(
            &picker, &ShortcutPicker::shortcutChanged, [this](std::optional<std::uint16_t> code, ModifierSet mods) {
                keyCode = code;
                modifiers = mods;
                ++writes;
            });
    }
};

class Picker : public ::testing::Test {
protected:
    Picker()
    {
        picker.setAttribute(Qt::WA_DontShowOnScreen);
        picker.show();
        picker.resize(520, picker.sizeHint().height());
    }
    void tapChip(const char* label)
    {
        for (int i = 0; i < 4; ++i)
            if (picker.chip(i)->spec().label == QLatin1String(label))
                test::click(*picker.chip(i), picker.chip(i)->rect().center());
    }
    // Opens the key menu with a click and picks the row with this label.
    void chooseKey(const QString& label, int nth = 0)
    {
        test::click(*picker.keyButton(), picker.keyButton()->rect().center());
        QMenu* menu = picker.openMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && action->text() == label && nth-- == 0) {
                action->trigger();
                menu->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return;
            }
        }
        FAIL() << "no row " << label.toStdString();
    }
    QString previewText() const { return picker.preview()->accessibleName(); }
    // The rows of the open menu that carry a tick.
    QStringList ticked() const
    {
        QStringList out;
        for (QAction* action : picker.openMenu()->actions())
            if (action->isChecked())
                out << action->text();
        return out;
    }

    ShortcutPicker picker;
};

TEST_F(Picker, ChipsAndAKeyMakeTheCombination)
{
    BoundStep step;
    step.bind(picker);
    EXPECT_FALSE(picker.preview()->isVisible()) << "a fresh step shows no preview";
    EXPECT_TRUE(picker.keyButton()->showsPlaceholder());
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("Pick a key\u2026"));
    // Named by what it picks, not by what it shows.
    EXPECT_EQ(picker.keyButton()->accessibleName(), QStringLiteral("Key: none"));
    test::render(picker, QStringLiteral("editor-shortcut-picker-fresh"), Theme::background);

    // The chips name the keys the user presses, in their fixed order.
    QStringList chips;
    for (int i = 0; i < 4; ++i)
        chips << picker.chip(i)->spec().label;
    EXPECT_EQ(chips, QStringList({"Ctrl", "Alt", "Shift", "Super"}));

    tapChip("Super");
    tapChip("Shift");
    chooseKey(QStringLiteral("3"));
    EXPECT_EQ(step.modifiers.rawValue, 9) << "stored as before: command and shift";
    EXPECT_EQ(step.keyCode, 20);
    EXPECT_EQ(step.writes, 3);
    EXPECT_TRUE(picker.preview()->isVisible());
    EXPECT_EQ(previewText(), QStringLiteral("Shift+Super+3"));
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("3"));
    EXPECT_EQ(picker.keyButton()->accessibleName(), QStringLiteral("Key: 3"));
    EXPECT_TRUE(picker.chip(3)->isOn());
    EXPECT_FALSE(picker.chip(0)->isOn());

    // Layout: chips 36 high and at least 40 wide with room for their name,
    // 10 apart, then the divider and the key menu.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(picker.chip(i)->height(), 36);
        EXPECT_GE(picker.chip(i)->width(), 40);
    }
    EXPECT_EQ(picker.chip(1)->x() - picker.chip(0)->geometry().right() - 1, 10);
    EXPECT_GE(picker.keyButton()->width(), 140);
    EXPECT_LE(picker.keyButton()->width(), 180);
    EXPECT_EQ(picker.preview()->x() - picker.keyButton()->geometry().right() - 1, 10);

    const QImage image = test::render(picker, QStringLiteral("editor-shortcut-picker-combo"), Theme::background);
    const QRect on = picker.chip(3)->geometry();
    const QRect off = picker.chip(0)->geometry();
    // Off: white at 5 % over the background; on: the gradient, blue at the trailing side.
    EXPECT_COLOR_NEAR(
        image.pixelColor(off.left() + 4, off.top() + 4), test::composite(Theme::fill, Theme::background), 3);
    const QColor trailing = image.pixelColor(on.right() - 3, on.center().y());
    EXPECT_GT(trailing.blue(), 200);
    EXPECT_GT(test::colorDistance(trailing, Theme::background), 150);
    // The on chip's name is white about its middle.
    bool white = false;
    for (int x = on.left() + 4; x < on.right() - 4; ++x)
        for (int y = on.top() + 8; y < on.bottom() - 8; ++y)
            white = white || test::colorDistance(image.pixelColor(x, y), Qt::white) < 20;
    EXPECT_TRUE(white);

    // An on chip turns only its own flag off.
    tapChip("Super");
    EXPECT_EQ(step.modifiers, ModifierSet::shift());
    EXPECT_EQ(previewText(), QStringLiteral("Shift+3"));
}

TEST_F(Picker, TheKeyAAloneIsAKeyAndTheMenuTicksOnlyAChosenKey)
{
    BoundStep step;
    step.bind(picker);
    test::click(*picker.keyButton(), picker.keyButton()->rect().center());
    QMenu* menu = picker.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ticked(), QStringList()) << "nothing ticked before a key is chosen";
    // The five sections of the table as titles the keyboard passes over.
    QStringList sections;
    int keys = 0;
    for (QAction* action : menu->actions())
        action->isEnabled() ? void(++keys) : void(sections << action->text());
    EXPECT_EQ(sections, QStringList({"Letters", "Digits", "Function", "Keys", "Punctuation"}));
    EXPECT_EQ(keys, 68);
    // In the dark palette, and never as high as the screen.
    EXPECT_LE(menu->height(), 360);
    EXPECT_GT(menu->height(), 150);
    const QImage shot = test::render(*menu, QStringLiteral("editor-shortcut-picker-menu"));
    EXPECT_COLOR_NEAR(shot.pixelColor(shot.width() - 6, shot.height() / 2), PMTheme::raised, 6);
    menu->close();

    chooseKey(QStringLiteral("A"));
    EXPECT_EQ(step.keyCode, std::optional<std::uint16_t>(0));
    EXPECT_TRUE(picker.preview()->isVisible()) << "A alone is a key";
    EXPECT_EQ(previewText(), QStringLiteral("A"));
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("A"));
    EXPECT_FALSE(picker.keyButton()->showsPlaceholder());
    test::click(*picker.keyButton(), picker.keyButton()->rect().center());
    EXPECT_EQ(ticked(), QStringList({"A"}));
    picker.openMenu()->close();

    ActionFormState form;
    EXPECT_FALSE(form.isComplete()) << "a fresh step has no key";
    form.keyCode = step.keyCode;
    EXPECT_TRUE(form.isComplete()) << "A alone can be bound";
    EXPECT_EQ(form.summary({}), QStringLiteral("Press A"));

    // Modifiers without a key: shown, but no key yet.
    BoundStep other;
    ShortcutPicker second;
    other.bind(second);
    second.chip(0)->click();
    EXPECT_EQ(other.keyCode, std::nullopt);
    EXPECT_TRUE(second.keyButton()->showsPlaceholder());
    EXPECT_EQ(second.preview()->accessibleName(), QStringLiteral("Ctrl"));
}

// The menu hangs from its button, also with a key far down the list chosen,
// and scrolls within its height.
TEST_F(Picker, TheKeyMenuOpensAttachedToItsButton)
{
    picker.move(200, 300);
    for (const QString& key : {QString(), QStringLiteral("F12"), QStringLiteral("/")}) {
        SCOPED_TRACE(key.toStdString());
        if (!key.isEmpty())
            chooseKey(key);
        test::click(*picker.keyButton(), picker.keyButton()->rect().center());
        QMenu* menu = picker.openMenu();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        const QPoint below = picker.keyButton()->mapToGlobal(QPoint(0, picker.keyButton()->height()));
        EXPECT_EQ(menu->geometry().topLeft(), below);
        // The chosen key is ticked, and the keys reach every row: the last
        // comes into view.
        if (!key.isEmpty())
            EXPECT_EQ(ticked(), QStringList{key});
        QTest::keyClick(menu, Qt::Key_End);
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction(), menu->actions().last());
        EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(menu->activeAction()))) << "scrolled into view";
        EXPECT_EQ(menu->geometry().topLeft(), below) << "still where it was";
        menu->close();
        // Gone before the next opens: a closed menu deletes itself later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Picker, StoredValuesTheControlsCannotShowAreKept)
{
    BoundStep step;
    step.keyCode = 200;
    step.modifiers = ModifierSet(ModifierSet::commandBit | ModifierSet::functionBit | 64);
    step.bind(picker);
    QSignalSpy changed(&picker, &ShortcutPicker::shortcutChanged);
    picker.setShortcut(step.keyCode, step.modifiers);
    EXPECT_EQ(changed.count(), 0) << "showing never writes";
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("#200"));
    EXPECT_EQ(previewText(), QStringLiteral("Super"));
    EXPECT_TRUE(picker.chip(3)->isOn());
    test::render(picker, QStringLiteral("editor-shortcut-picker-stored"), Theme::background);

    tapChip("Shift");
    tapChip("Shift");
    tapChip("Ctrl");
    EXPECT_EQ(step.keyCode, 200) << "the key stays until the key menu is used";
    EXPECT_EQ(
        step.modifiers.rawValue, ModifierSet::commandBit | ModifierSet::functionBit | 64 | ModifierSet::controlBit);
    chooseKey(QStringLiteral("F5"));
    EXPECT_EQ(step.keyCode, 96);
    EXPECT_EQ(previewText(), QStringLiteral("Ctrl+Super+F5"));
}

} // namespace
} // namespace pm
