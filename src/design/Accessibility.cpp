#include "design/Accessibility.h"

#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/Shapes.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

namespace pm::a11y {

namespace {

const char* const kRole = "pmAccessibleRole";
const char* const kSelected = "pmAccessibleSelected";
const char* const kOwnRing = "pmOwnFocusRing";
const char* const kValue = "pmAccessibleValue";
const char* const kSliderOrigin = "pmSliderOrigin";
const char* const kSliderStep = "pmSliderStep";
const char* const kSliderUnit = "pmSliderUnit";

// Our own classes; Qt's (a line edit, a slider, a menu) keep Qt's interfaces.
bool isOurs(const QObject* object) { return QByteArray(object->metaObject()->className()).startsWith("pm::"); }

void addSelection(const QWidget* widget, QAccessible::State& state)
{
    const QVariant selected = widget->property(kSelected);
    if (selected.isValid()) {
        state.selectable = true;
        state.selected = selected.toBool();
    }
}

QAccessible::Role roleOf(const QWidget* widget, QAccessible::Role fallback)
{
    const QVariant role = widget->property(kRole);
    return role.isValid() ? QAccessible::Role(role.toInt()) : fallback;
}

// Text a user reads: static text named by its words.
class TextAccessible final : public QAccessibleWidget {
public:
    explicit TextAccessible(PMText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}

    QAccessible::Role role() const override { return roleOf(widget(), QAccessible::StaticText); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<const PMText*>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
};

// Every painted button, switch, tile, chip and card of ours. Its label is
// plain text: "Grant & Continue" is said with its ampersand, not as a mnemonic.
class ButtonAccessible final : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        QAccessible::Role fallback = QAccessible::Button;
        if (button()->isCheckable())
            fallback = button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return roleOf(widget(), fallback);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        state.pressed = button()->isDown();
        addSelection(widget(), state);
        // A chosen tile or a held modifier that says its role as a radio
        // button or check box is checked, as those are.
        const QAccessible::Role r = role();
        if (state.selectable && (r == QAccessible::RadioButton || r == QAccessible::CheckBox)) {
            state.selectable = false;
            state.selected = false;
            state.checkable = true;
            state.checked = widget()->property(kSelected).toBool();
        }
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            QString name = widget()->accessibleName();
            if (name.isEmpty())
                name = button()->text();
            // A symbol-only button is named by the help it shows on hover.
            if (name.isEmpty())
                name = widget()->toolTip();
            if (name.isEmpty())
                name = stepperButtonName();
            return name;
        }
        if (t == QAccessible::Accelerator)
            return {};
        // Its help on hover is its description, unless that only repeats
        // the name ("Stop recording" said twice).
        if (t == QAccessible::Description) {
            const QString description = QAccessibleWidget::text(t);
            return description == text(QAccessible::Name) ? QString() : description;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction();
            if (button()->isCheckable())
                names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() || action == toggleAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    // A stepper's minus and plus say what they change: "Decrease Max length".
    QString stepperButtonName() const
    {
        const auto* stepper = qobject_cast<const PMStepperBase*>(widget()->parentWidget());
        if (!stepper)
            return {};
        const QString verb
            = widget() == stepper->minusButton() ? QStringLiteral("Decrease") : QStringLiteral("Increase");
        const QString what = stepper->accessibleName();
        return what.isEmpty() ? verb : verb + QLatin1Char(' ') + what;
    }
};

// A stepper is one spin box: its value, its range, its two buttons inside.
class StepperAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(PMStepperBase* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return stepper()->displayedText();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return stepper()->property("value"); }
    void setCurrentValue(const QVariant& value) override
    {
        const double clamped = std::clamp(value.toDouble(), stepper()->minimumValue(), stepper()->maximumValue());
        stepper()->setProperty("value", clamped);
    }
    QVariant maximumValue() const override { return stepper()->maximumValue(); }
    QVariant minimumValue() const override { return stepper()->minimumValue(); }
    QVariant minimumStepSize() const override { return stepper()->stepSize(); }

private:
    PMStepperBase* stepper() const { return static_cast<PMStepperBase*>(widget()); }
};

// A slider whose positions stand for values of their own: it reads the
// value, its range and its step in those, with the unit in its text.
class ScaledSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScaledSliderAccessible(QAbstractSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            const QString unit = widget()->property(kSliderUnit).toString();
            const QString number = QString::number(at(slider()->value()));
            return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return at(slider()->value()); }
    void setCurrentValue(const QVariant& value) override
    {
        const double step = this->step();
        if (step > 0)
            slider()->setValue(int(std::lround((value.toDouble() - origin()) / step)));
    }
    QVariant maximumValue() const override { return at(slider()->maximum()); }
    QVariant minimumValue() const override { return at(slider()->minimum()); }
    QVariant minimumStepSize() const override { return step() * slider()->singleStep(); }

private:
    QAbstractSlider* slider() const { return static_cast<QAbstractSlider*>(widget()); }
    double origin() const { return widget()->property(kSliderOrigin).toDouble(); }
    double step() const { return widget()->property(kSliderStep).toDouble(); }
    double at(int position) const { return origin() + position * step(); }
};

bool isPlainWindow(const QWidget* widget);

// Our windows: a window (or dialog) named by its title. A widget made
// without a parent and laid out later is asked again each time.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QAccessible::Role role() const override
    {
        if (!isPlainWindow(widget()))
            return roleOf(widget(), QAccessible::Client);
        return roleOf(widget(), widget()->isModal() ? QAccessible::Dialog : QAccessible::Window);
    }
};

// Any other widget of ours that says its role (a recorder, a drop target).
class RoleAccessible final : public QAccessibleWidget {
public:
    explicit RoleAccessible(QWidget* widget) : QAccessibleWidget(widget, roleOf(widget, QAccessible::Client)) {}
    QAccessible::Role role() const override { return roleOf(widget(), QAccessible::Client); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(kValue).toString();
        return QAccessibleWidget::text(t);
    }
    // A control of this kind presses as the keyboard presses it, with Space.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Button && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        addSelection(widget(), state);
        return state;
    }
};

bool isPlainWindow(const QWidget* widget)
{
    if (!widget->isWindow() || qobject_cast<const QDialog*>(widget) || qobject_cast<const QMainWindow*>(widget))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::SplashScreen;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Asked once for each class up the chain: answer on the object's own one.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget); slider && widget->property(kSliderStep).isValid())
        return new ScaledSliderAccessible(slider);
    const bool ours = isOurs(widget);
    if (ours) {
        if (auto* text = qobject_cast<PMText*>(widget))
            return new TextAccessible(text);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return new ButtonAccessible(button);
        if (auto* stepper = qobject_cast<PMStepperBase*>(widget))
            return new StepperAccessible(stepper);
        if (widget->property(kRole).isValid())
            return new RoleAccessible(widget);
    }
    // A plain QWidget of ours or Qt's, never a scroll area's or a dialog's interface.
    const QMetaObject* qt = widget->metaObject();
    while (qt && QByteArray(qt->className()).startsWith("pm::"))
        qt = qt->superClass();
    if (qt == &QWidget::staticMetaObject)
        return new WindowAccessible(widget);
    return nullptr;
}

// What every window's controls share at the keyboard: Return and Enter press
// a focused button of ours as Space does; a focused control of ours that
// draws no ring of its own gets the design's ring over its face; a scroll
// area is a container, so Tab goes to its content, not to an invisible stop.
class Keyboard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return pressedByReturn(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Paint:
            return paintedWithRing(watched, event);
        case QEvent::Polish:
            if (auto* scroll = qobject_cast<QScrollArea*>(watched))
                scroll->setFocusPolicy(Qt::NoFocus);
            return false;
        default:
            return false;
        }
    }

private:
    static bool pressedByReturn(QObject* watched, const QKeyEvent* key)
    {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !isOurs(button) || !button->isEnabled() || !button->hasFocus())
            return false;
        button->click();
        return true;
    }
    static bool paintedWithRing(QObject* watched, QEvent* event)
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->hasFocus() || !isOurs(widget) || widget->property(kOwnRing).toBool()
            || !(qobject_cast<QAbstractButton*>(widget) || widget->property(kRole).isValid()))
            return false;
        // The widget paints itself first; the ring goes on top, inside its edge.
        static_cast<QObject*>(widget)->event(event);
        QPainter painter(widget);
        shapes::paintFocusRing(painter, QRectF(widget->rect()), 8);
        return true;
    }
};

void installFactoryOnce()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
}

} // namespace

void install()
{
    installFactoryOnce();
    // Factories are asked newest first, and QApplication adds Qt's widget
    // factory after the startup routines ran. Widgets exist only after it, so
    // the first call from one puts ours in front again: a plain QWidget
    // window is then ours (a frame), not Qt's (a filler).
    static bool inFront = false;
    if (!inFront && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QAccessible::removeFactory(factory);
        QAccessible::installFactory(factory);
        inFront = true;
    }
    static QPointer<Keyboard> keyboard;
    if (!keyboard && QCoreApplication::instance()) {
        keyboard = new Keyboard(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(keyboard);
    }
}

namespace {
// Before any widget is made: a button's constructor already reports its
// label, and the interface Qt makes then is the one it keeps.
void installAtStartup() { installFactoryOnce(); }
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installAtStartup)

void setRole(QWidget* widget, QAccessible::Role role) { widget->setProperty(kRole, int(role)); }

void setSelected(QWidget* widget, bool selected)
{
    const QVariant before = widget->property(kSelected);
    widget->setProperty(kSelected, selected);
    if (before.isValid() && before.toBool() == selected)
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void labelControl(QWidget* control, const QString& label)
{
    QWidget* target = control;
    if (auto* field = qobject_cast<PMTextField*>(control))
        target = field->lineEdit();
    else if (control->focusPolicy() == Qt::NoFocus && !qobject_cast<PMStepperBase*>(control))
        if (auto* line = control->findChild<QLineEdit*>())
            target = line;
    if (target->accessibleName().isEmpty())
        target->setAccessibleName(label);
}

void setValueText(QWidget* widget, const QString& value)
{
    // No event: without a value interface Qt's bridge has none to send; a
    // control whose value must be heard says it in its name too.
    widget->setProperty(kValue, value);
}

void drawsOwnFocusRing(QWidget* widget) { widget->setProperty(kOwnRing, true); }

namespace {

// A notification in the window: a screen reader speaks a notification's
// labels when it shows, wherever the keyboard is. One point in size and
// clear; each announcement has its own, so that one said right after another
// is still read with its own words, and each goes after a while.
class Herald final : public QWidget {
public:
    Herald(QWidget* window, const QString& words) : QWidget(window)
    {
        setRole(this, QAccessible::Notification);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        auto* label = new PMText(words, font(), Qt::transparent, this);
        label->setGeometry(0, 0, 1, 1);
        // Shown, it tells assistive technology so itself.
        show();
        QTimer::singleShot(std::chrono::seconds(10), this, &QObject::deleteLater);
    }
};

} // namespace

void announce(QWidget* widget)
{
    QString text = widget->accessibleName();
    if (const auto* label = qobject_cast<const PMText*>(widget); label && text.isEmpty())
        text = label->text();
    announce(widget, text);
}

void announce(QWidget* widget, const QString& text)
{
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    emit announcements().announced(widget, text);
    if (!text.isEmpty())
        new Herald(widget->window(), text);
}

void namePage(QWidget* page, const QString& title)
{
    setRole(page, QAccessible::Grouping);
    page->setAccessibleName(title);
}

QWidget* enterPage(QWidget* page, const QString& title, QWidget* fallback)
{
    namePage(page, title);
    QWidget* target = nullptr;
    for (QWidget* w = page->nextInFocusChain(); w && w != page && !target; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()
            && !w->focusProxy())
            target = w;
    if (!target) {
        // Nothing to stand on in the page: its title is said all the same.
        target = fallback;
        announce(page, title);
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    return target;
}

void setSliderScale(QWidget* slider, double origin, double step, const QString& unit)
{
    slider->setProperty(kSliderOrigin, origin);
    slider->setProperty(kSliderStep, step);
    slider->setProperty(kSliderUnit, unit);
}

Announcements& announcements()
{
    static Announcements instance;
    return instance;
}

} // namespace pm::a11y
