/*
 * Draws each interactive component at rest and in the hover, pressed, disabled and focused states,
 * and compares the images pixel for pixel. A table states for each component which states must
 * change the picture, and a mismatch in either direction fails. For each image a new widget is
 * built, put into its state through real input events, given time to finish its animations and
 * then drawn. The manual clock has to be in place before the first widget is made.
 */
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMSidebarItem.h"
#include "design/PMSteppers.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"

#include <QLayout>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pm;
using namespace std::chrono_literals;

// Every interactive component rendered in each state, each state compared
// with the resting look: a state the look defines must show, one it leaves
// out (no hover look on buttons) must not.

namespace {

// The resting look isn't listed here; the test expresses it as an empty optional.
enum class State { hover, pressed, disabled, focused };
const char* name(State s)
{
    switch (s) {
    case State::hover:
        return "hover";
    case State::pressed:
        return "pressed";
    case State::disabled:
        return "disabled";
    case State::focused:
        return "focused";
    }
    return "";
}

struct Subject {
    const char* name;
    // A factory and not a widget, because each image needs a fresh instance. Reusing one would
    // carry focus or a half-finished animation from one state into the next.
    std::function<std::unique_ptr<QWidget>()> make;
    // The part that takes the pointer and the focus (the widget itself by default).
    std::function<QWidget*(QWidget*)> target;
    QColor background;
    bool hoverShows, pressShows, disabledShows, focusShows;
};

// The arguments are copied into the returned function, so it can be called repeatedly, long after
// the call to maker() has ended. W is named by the caller and the argument types are deduced.
template <typename W, typename... Args>
std::function<std::unique_ptr<QWidget>()> maker(Args... args)
{
    return [=] { return std::unique_ptr<QWidget>(new W(args...)); };
}

QWidget* self(QWidget* w) { return w; }

TEST(ComponentStates, EachStateShowsExactlyWhenTheLookDefinesIt)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    const QString label = QStringLiteral("Label");
    // The four flags stand for hover, press, disabled and focus, in that order. A false is a
    // requirement too: the toggle must look the same while pressed, and the sidebar item must not
    // change when disabled.
    const Subject subjects[] = {
        {"button-primary", maker<PMButton>(ButtonStyle::primary, label), self, PMTheme::panel, false, true, true, true},
        {"button-secondary", maker<PMButton>(ButtonStyle::secondary, label), self, PMTheme::panel, false, true, true,
            true},
        {"button-ghost", maker<PMButton>(ButtonStyle::ghost, label), self, PMTheme::panel, false, true, true, true},
        {"pill-gradient", maker<PMButton>(ButtonStyle::siriGradient, label), self, Theme::background, false, true, true,
            true},
        {"pill-secondary", maker<PMButton>(ButtonStyle::secondaryPill, label), self, Theme::background, false, true,
            true, true},
        {"toggle", [] { return std::unique_ptr<QWidget>(new PMInlineToggle); }, self, PMTheme::card, false, false, true,
            true},
        {"sidebar-item", maker<PMSidebarItem>(QStringLiteral("gearshape"), QStringLiteral("General"), QString(), false),
            self, PMTheme::panel, true, false, false, true},
        {"text-field", maker<PMTextField>(QStringLiteral("Placeholder"), false),
            [](QWidget* w) -> QWidget* { return static_cast<PMTextField*>(w)->lineEdit(); }, PMTheme::card, false,
            false, true, true},
        {"stepper-minus", maker<PMNumberStepper>(300, 100, 2000, 50, QStringLiteral("ms")),
            [](QWidget* w) -> QWidget* { return static_cast<PMNumberStepper*>(w)->minusButton(); }, PMTheme::card,
            false, true, true, true},
    };
    for (const Subject& s : subjects) {
        // With an empty optional none of the comparisons below holds, so the same code also
        // produces the resting image.
        auto render = [&](std::optional<State> state) {
            auto widget = s.make();
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->show();
            // The size depends only on the size hint and the minimum width of 160. It has to be
            // the same in every state, since images of different sizes count as unequal.
            widget->resize(std::max(widget->sizeHint().width(), 160), widget->sizeHint().height());
            if (widget->layout())
                widget->layout()->activate();
            QWidget* target = s.target(widget.get());
            const QPoint centre = target->rect().center();
            if (state == State::hover)
                test::hover(*target, centre);
            if (state == State::pressed)
                test::press(*target, centre);
            // Disables the whole component, while pointer and focus go to the inner part, such as
            // the stepper's minus button.
            if (state == State::disabled)
                widget->setEnabled(false);
            if (state == State::focused) {
                // Without this check, a focus that never arrived would look like a missing focus
                // look, or would pass unnoticed where none is expected.
                EXPECT_TRUE(test::focus(*target)) << s.name;
            }
            // Lets transitions reach their end before the drawing. Otherwise a frame from the
            // middle of an animation could differ from the resting image for the wrong reason.
            clock.advance(1000ms);
            const QString file = QStringLiteral("state-%1-%2")
                                     .arg(QString::fromLatin1(s.name),
                                         state ? QString::fromLatin1(name(*state)) : QStringLiteral("normal"));
            QImage image = test::render(*widget, file, s.background);
            // Released only after the image is taken, so the picture shows the held state and the
            // widget isn't destroyed with the button still down.
            if (state == State::pressed)
                test::release(*target, centre);
            return image;
        };
        const QImage normal = render(std::nullopt);
        const std::pair<State, bool> expectations[] = {{State::hover, s.hoverShows}, {State::pressed, s.pressShows},
            {State::disabled, s.disabledShows}, {State::focused, s.focusShows}};
        for (const auto& [state, shows] : expectations) {
            const QImage image = render(state);
            if (shows) {
                EXPECT_NE(image, normal) << s.name << " " << name(state) << " should show";
            } else {
                EXPECT_EQ(image, normal) << s.name << " " << name(state) << " has no look of its own";
            }
        }
    }
}

} // namespace
