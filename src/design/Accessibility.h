#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

class QWidget;

namespace pm::a11y {

// Gives the design's painted widgets their accessible interfaces (text as
// static text, buttons, switches, steppers, windows) and the keyboard's
// conventions: Return presses a focused button as Space does, a focused
// control shows a ring, Tab skips scroll areas' frames. Idempotent; the
// design's widgets call it when they are made, so every window has it.
void install();

// The role a control is announced with where its class alone does not say it
// (a sidebar item is a page tab, a tile a radio button).
void setRole(QWidget* widget, QAccessible::Role role);
// A selectable control's state (the sidebar's current tab, a chosen tile),
// announced as a state change.
void setSelected(QWidget* widget, bool selected);
// Names the control a caption labels, where it has no name of its own: the
// control itself, a text field's line, or the first field in a container.
void labelControl(QWidget* control, const QString& label);
// What a control of a role of its own shows as its value (a recorded shortcut).
void setValueText(QWidget* widget, const QString& value);
// A control that draws its own focus ring; the others get the design's.
void drawsOwnFocusRing(QWidget* widget);
// Tells assistive technology that `widget` now shows something the user must
// hear (an error that appeared, a test's result): an alert on it, and its
// words in the window's notification, which a screen reader speaks when it
// shows wherever the keyboard is.
void announce(QWidget* widget);
void announce(QWidget* widget, const QString& text);
// A page: a panel named by its title, which a screen reader says as the
// keyboard comes into it.
void namePage(QWidget* page, const QString& title);
// A page that replaced another: it is a panel named by its title, and the
// keyboard goes to its first control (or `fallback` where it has none), so a
// screen reader says the title with the control. Returns the focused widget.
QWidget* enterPage(QWidget* page, const QString& title, QWidget* fallback = nullptr);
// A slider whose positions stand for other values (the hold-off's 0 ... 14
// for 0 ... 700 ms): assistive technology reads `origin + position * step`
// and the unit. Set before the slider is first shown or named.
void setSliderScale(QWidget* slider, double origin, double step, const QString& unit);

// Every announcement as it is sent, also when no assistive technology
// listens (a screen reader's bus, or a test).
class Announcements final : public QObject {
    Q_OBJECT
signals:
    void announced(QWidget* widget, const QString& text);
};
Announcements& announcements();

} // namespace pm::a11y
