#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/ShortcutPicker.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pm {
namespace {

// What the sheet does with the picker: holds the step's values and takes
// every change the picker reports.
struct BoundStep {
    std::uint16_t keyCode = 0;
    ModifierSet modifiers;
    int writes = 0;
    void bind(ShortcutPicker& picker)
    {
        picker.setShortcut(keyCode, modifiers);
        QObject::connect(&picker, &ShortcutPicker::shortcutChanged, [this](std::uint16_t code, ModifierSet mods) {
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
                test::click(*picker.chip(i), {20, 18});
    }
    // Opens the key menu with a click and picks the row with this label.
    void chooseKey(const QString& label, int nth = 0)
    {
        test::click(*picker.keyButton(), picker.keyButton()->rect().center());
        QMenu* menu = picker.openMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->text() == label && nth-- == 0) {
                action->trigger();
                menu->close();
                return;
            }
        }
        FAIL() << "no row " << label.toStdString();
    }
    QString previewText() const { return picker.preview()->accessibleName(); }

    ShortcutPicker picker;
};

TEST_F(Picker, ChipsAndAKeyMakeTheCombination)
{
    BoundStep step;
    step.bind(picker);
    EXPECT_FALSE(picker.preview()->isVisible()) << "a fresh step shows no preview";
    EXPECT_TRUE(picker.keyButton()->showsPlaceholder());
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("Pick a key\u2026"));
    test::render(picker, QStringLiteral("editor-shortcut-picker-fresh"), Theme::background);

    tapChip("Cmd");
    tapChip("Shift");
    chooseKey(QStringLiteral("3"));
    EXPECT_EQ(step.modifiers.rawValue, 9);
    EXPECT_EQ(step.keyCode, 20);
    EXPECT_EQ(step.writes, 3);
    EXPECT_TRUE(picker.preview()->isVisible());
    EXPECT_EQ(previewText(), QStringLiteral("\u21E7\u23183"));
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("3"));
    EXPECT_TRUE(picker.chip(3)->isOn());
    EXPECT_FALSE(picker.chip(0)->isOn());

    // Layout: chips 40 by 36, 10 apart, then the divider and the key menu.
    EXPECT_EQ(picker.chip(0)->size(), QSize(40, 36));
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
    // The on chip's glyph is white somewhere in its upper half.
    bool white = false;
    for (int x = on.left() + 8; x < on.right() - 8; ++x)
        for (int y = on.top() + 4; y < on.center().y(); ++y)
            white = white || test::colorDistance(image.pixelColor(x, y), Qt::white) < 20;
    EXPECT_TRUE(white);

    // An on chip turns only its own flag off.
    tapChip("Cmd");
    EXPECT_EQ(step.modifiers, ModifierSet::shift());
    EXPECT_EQ(previewText(), QStringLiteral("\u21E73"));
}

TEST_F(Picker, KeyCodeZeroIsBothThePlaceholderAndA)
{
    BoundStep step;
    step.keyCode = 20;
    step.bind(picker);
    chooseKey(QStringLiteral("Pick a key\u2026"));
    EXPECT_EQ(step.keyCode, 0);
    EXPECT_FALSE(picker.preview()->isVisible());
    chooseKey(QStringLiteral("A"));
    EXPECT_EQ(step.keyCode, 0);
    EXPECT_FALSE(picker.preview()->isVisible()) << "A without modifiers counts as no key";
    tapChip("Cmd");
    EXPECT_TRUE(picker.preview()->isVisible());
    EXPECT_EQ(previewText(), QStringLiteral("\u2318A"));
    EXPECT_EQ(picker.keyButton()->text(), QStringLiteral("A"));

    // The menu: the placeholder, then the five sections of the table.
    test::click(*picker.keyButton(), picker.keyButton()->rect().center());
    QMenu* menu = picker.openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList sections;
    int keys = 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            sections << action->text();
        else
            ++keys;
    }
    EXPECT_EQ(sections, QStringList({"Letters", "Digits", "Function", "Keys", "Punctuation"}));
    EXPECT_EQ(keys, 1 + 68);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Pick a key\u2026"));
    menu->close();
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
    EXPECT_EQ(previewText(), QStringLiteral("\u2318"));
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
    EXPECT_EQ(previewText(), QStringLiteral("\u2303\u2318F5"));
}

} // namespace
} // namespace pm
