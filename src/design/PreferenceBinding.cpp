#include "design/PreferenceBinding.h"

#include "design/PMInlineToggle.h"
#include "design/PMSteppers.h"
#include "design/PMTextField.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace pm {

namespace {

// Calls `show` now and after every change of `key`, for as long as `control` lives.
template <typename T, typename Show>
void follow(QObject* control, Preferences& preferences, const Pref<T>& key, Show show)
{
    show();
    QObject::connect(&preferences, &Preferences::changed, control, [name = key.name(), show](const QString& changed) {
        if (changed == name)
            show();
    });
}

} // namespace

void bindPreference(PMInlineToggle* toggle, Preferences& preferences, const Pref<bool>& key)
{
    follow(toggle, preferences, key, [toggle, &preferences, key] { toggle->setChecked(key.read(preferences)); });
    // clicked, unlike toggled, comes from the user only.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle,
        [&preferences, key](bool checked) { key.write(preferences, checked); });
}

void bindPreference(PMNumberStepper* stepper, Preferences& preferences, const Pref<int>& key)
{
    follow(stepper, preferences, key, [stepper, &preferences, key] { stepper->setValue(key.read(preferences)); });
    QObject::connect(stepper, &PMNumberStepper::valueEdited, stepper,
        [&preferences, key](int value) { key.write(preferences, value); });
}

void bindPreference(PMTextField* field, Preferences& preferences, const Pref<QString>& key)
{
    follow(field, preferences, key, [field, &preferences, key] {
        // The same text again would move the cursor of someone typing.
        const QString text = key.read(preferences);
        if (field->text() != text)
            field->setText(text);
    });
    QObject::connect(field->lineEdit(), &QLineEdit::textEdited, field,
        [&preferences, key](const QString& text) { key.write(preferences, text); });
}

void bindPreference(const QList<PreferenceChoice>& choices, Preferences& preferences, const Pref<QString>& key)
{
    for (const PreferenceChoice& choice : choices) {
        QAbstractButton* button = choice.button;
        button->setCheckable(true);
        auto show
            = [button, &preferences, key, value = choice.value] { button->setChecked(key.read(preferences) == value); };
        follow(button, preferences, key, show);
        // A click on the chosen button unchecks it and writes no change: show again.
        QObject::connect(button, &QAbstractButton::clicked, button, [&preferences, key, value = choice.value, show] {
            key.write(preferences, value);
            show();
        });
    }
}

} // namespace pm
