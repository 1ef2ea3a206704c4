// The design's keyboard conventions on its own widgets and on any button of
// ours: a focus ring that reads on every fill, Return pressing like Space,
// and no Tab stop on a scroll area's frame.

#include "design/AccessibleWalk.h"
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMSteppers.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pm {

// A button of a window's own, painting only its fill: it draws no ring.
class PlainTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainTile(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Tile"));
        // Focus comes by Tab alone; a click does not give it.
        setFocusPolicy(Qt::TabFocus);
        // QAbstractButton has no size hint of its own, so without a fixed size the row layout
        // would have nothing to go by.
        setFixedSize(60, 30);
    }

protected:
    // The temporary painter ends with the statement. Focus is not looked at here, so a ring seen
    // on this tile must come from outside its paintEvent.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PMTheme::field); }
};

namespace {

// Holds a factory and not a widget, because the control has to be born as a child of the window
// that its loop pass creates, and is deleted with that window.
struct Control {
    const char* name;
    std::function<QAbstractButton*(QWidget*)> make;
};

// How many pixels differ between the focused and the unfocused look.
int ringPixels(QAbstractButton& control, const char* name)
{
    // Showing a window can hand focus to its first control, so focus is dropped before the plain
    // picture is taken. Without this both pictures could show the ring and the count would be
    // zero.
    control.clearFocus();
    EXPECT_FALSE(control.hasFocus());
    const QImage plain = test::render(control, QStringLiteral("focus-%1-plain").arg(name), PMTheme::card);
    EXPECT_TRUE(test::focus(control));
    const QImage focused = test::render(control, QStringLiteral("focus-%1-ring").arg(name), PMTheme::card);
    control.clearFocus();
    // Both pictures show the same control at the same size, so they compare pixel by pixel. A
    // distance above 40 leaves out faint shifts of shade and counts only a change that can be
    // seen.
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (test::colorDistance(plain.pixelColor(x, y), focused.pixelColor(x, y)) > 40)
                ++changed;
    return changed;
}

TEST(Keyboard, EveryControlShowsAFocusRingOnItsOwnFill)
{
    // The fills differ on purpose: a ring in one fixed colour could vanish on a filled button or a
    // switched-on toggle while showing well on the others.
    const std::vector<Control> controls = {
        {"switch-off", [](QWidget* p) { return new PMInlineToggle(p); }},
        {"switch-on",
            [](QWidget* p) {
                auto* t = new PMInlineToggle(p);
                t->setChecked(true);
                return t;
            }},
        {"primary", [](QWidget* p) { return new PMButton(ButtonStyle::primary, QStringLiteral("Save"), p); }},
        {"ghost", [](QWidget* p) { return new PMButton(ButtonStyle::ghost, QStringLiteral("Cancel"), p); }},
        {"plain-tile", [](QWidget* p) { return new PlainTile(p); }},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QAbstractButton* control = c.make(&window);
        row->addWidget(control);
        window.show();
        // Lets pending show and layout events run, so that the control has its final size before
        // both renders.
        QCoreApplication::processEvents();
        EXPECT_GT(ringPixels(*control, c.name), 20) << "the ring shows";
    }
}

TEST(Keyboard, ReturnPressesAButtonOfOursAsSpaceDoes)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new PMButton(ButtonStyle::primary, QStringLiteral("Grant & Continue"), &window);
    // The tile has no key handling of its own, so its clicks show that the convention reaches
    // buttons other than PMButton.
    auto* tile = new PlainTile(&window);
    row->addWidget(button);
    row->addWidget(tile);
    window.show();
    QSignalSpy buttonClicks(button, &QAbstractButton::clicked);
    QSignalSpy tileClicks(tile, &QAbstractButton::clicked);
    ASSERT_TRUE(test::focus(*button));
    QTest::keyClick(button, Qt::Key_Return);
    // Return and Space are sent in turn, and the count of two shows that one press gives one
    // click, not two.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(buttonClicks.count(), 2);
    ASSERT_TRUE(test::focus(*tile));
    // The Enter key of the number pad arrives with KeypadModifier set. That flag only tells where
    // the key sits, so it must not be taken for a modified press.
    QTest::keyClick(tile, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(tileClicks.count(), 1);
    QTest::keyClick(tile, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(tileClicks.count(), 1) << "a modified Return is someone else's";

    // Its label is said as written, the ampersand too.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Grant & Continue"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tile)->role(), QAccessible::Button);
}

TEST(Keyboard, AStepperIsASpinBoxWithItsValueAndTwoNamedButtons)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* stepper = new PMNumberStepper(250, 50, 1000, 50, QStringLiteral("ms"), &window);
    // The names of the two buttons are built from this one, so the stepper has to be named for
    // "Decrease Duration" and "Increase Duration" to appear.
    stepper->setAccessibleName(QStringLiteral("Duration"));
    row->addWidget(stepper);
    window.show();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(stepper);
    EXPECT_EQ(node->role(), QAccessible::SpinBox);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("250 ms"));
    // The lines below dereference this interface, so a missing one ends the test here instead of
    // crashing it.
    ASSERT_NE(node->valueInterface(), nullptr);
    EXPECT_EQ(node->valueInterface()->maximumValue().toInt(), 1000);
    // Assistive technology sets values through this interface and does not tap the buttons, so the
    // range has to hold on this path too: 5000 ends at 1000.
    node->valueInterface()->setCurrentValue(5000);
    EXPECT_EQ(stepper->value(), 1000) << "clamped into the range";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(stepper->minusButton())->text(QAccessible::Name),
        QStringLiteral("Decrease Duration"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(stepper->plusButton())->text(QAccessible::Name),
        QStringLiteral("Increase Duration"));
}

TEST(Keyboard, TabGoesIntoAScrollAreaNotOntoIt)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new PMButton(ButtonStyle::secondary, QStringLiteral("Before"), &window);
    auto* scroll = new QScrollArea(&window);
    // Made without a parent, because setWidget() hands ownership to the scroll area.
    auto* inside = new PMButton(ButtonStyle::secondary, QStringLiteral("Inside"));
    scroll->setWidget(inside);
    row->addWidget(before);
    row->addWidget(scroll);
    window.show();
    QCoreApplication::processEvents();
    // QAbstractScrollArea accepts Tab focus by default, which would make the frame an extra stop
    // with nothing to press. The walk starts at the button in front of it and must reach the inner
    // button without listing the frame.
    const QList<QWidget*> chain = test::tabChain(before);
    EXPECT_FALSE(chain.contains(scroll));
    EXPECT_TRUE(chain.contains(inside));
}

} // namespace
} // namespace pm

#include "KeyboardTest.moc"
