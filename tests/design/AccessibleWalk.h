#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace pm::test {

// One visible node of a window's accessible tree, as a screen reader reads it.
struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString value;
    QAccessible::State state;
    QWidget* widget = nullptr;
    int depth = 0;
};

// The visible nodes under `root`, in the tree's order, through
// QAccessible::queryAccessibleInterface and each interface's children.
QList<AccessibleNode> accessibleNodes(QWidget* root);
// The interactive ones (buttons, switches, fields, tabs, sliders, steppers).
QList<AccessibleNode> accessibleControls(QWidget* root);
bool isInteractive(QAccessible::Role role);
QString roleName(QAccessible::Role role);

// What a screen reader would miss under `root`, one line each: a control
// (interactive role, or a widget Tab can reach) without a name or without a
// role, and text drawn on screen that no node in the tree says.
QStringList accessibilityFaults(QWidget* root);

// The widgets Tab reaches from `start` until the chain comes back to it.
QList<QWidget*> tabChain(QWidget* start);

} // namespace pm::test
