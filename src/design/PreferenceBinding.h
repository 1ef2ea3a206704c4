#pragma once

#include "base/PreferenceKey.h"

#include <QList>
#include <QString>

class QAbstractButton;

namespace pm {

class PMInlineToggle;
class PMNumberStepper;
class PMTextField;

// Binds a control of the design system to a preference key in one line:
//   bindPreference(toggle, preferences, catalog::showNotchHUD);
// The control shows the stored value (the key's default while none is
// stored), the user's change through the control writes the key, and a
// change of the key made elsewhere moves the control. Showing never writes:
// a stored value the control cannot offer (a number outside the stepper's
// range, a text no choice stands for) stays stored until the user changes
// that control. The binding lasts as long as the control; the preferences
// must outlive it.
void bindPreference(PMInlineToggle* toggle, Preferences& preferences, const Pref<bool>& key);
void bindPreference(PMNumberStepper* stepper, Preferences& preferences, const Pref<int>& key);
// Every keystroke is written.
void bindPreference(PMTextField* field, Preferences& preferences, const Pref<QString>& key);

// A choice between buttons (pills), each standing for one value: the button
// of the stored value is checked, none when no button stands for it, and a
// click writes the clicked button's value. The buttons become checkable.
struct PreferenceChoice {
    QAbstractButton* button;
    QString value;
};
void bindPreference(const QList<PreferenceChoice>& choices, Preferences& preferences, const Pref<QString>& key);

} // namespace pm
