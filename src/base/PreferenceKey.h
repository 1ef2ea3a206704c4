#pragma once

#include "base/HotKey.h"
#include "base/Preferences.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace pm {

// How a key reads while nothing of its type is stored.
enum class WhenAbsent {
    meansDefault, // its default, which is registered at launch
    meansFalse, // false, empty or none; never registered, so that "not yet" stays visible
};

// The values a control offers for a number. A stored value outside them is
// kept and shown as it is; only the user's change through the control is
// held to them.
struct PreferenceRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    friend bool operator==(const PreferenceRange&, const PreferenceRange&) = default;
};

// One key without its C++ type, for the table of every key and for
// registering defaults.
struct PreferenceKey {
    enum class Type { flag, integer, real, text, shortcut };
    QString name;
    Type type = Type::flag;
    QVariant defaultValue; // as stored; invalid when nothing is registered
    WhenAbsent absent = WhenAbsent::meansDefault;
    std::optional<PreferenceRange> range;
};

// How a C++ type is stored. `read` gives none for a stored value of another
// type: a flag is a bool or a number (non-zero is true), an integer any
// number (a real is rounded), a real any number, a text a string, a shortcut
// the component's JSON text or an object of the same fields.
template <typename T>
struct PreferenceType;

template <>
struct PreferenceType<bool> {
    static constexpr PreferenceKey::Type type = PreferenceKey::Type::flag;
    static std::optional<bool> read(const QVariant& stored);
    static QVariant write(bool value) { return value; }
};

template <>
struct PreferenceType<int> {
    static constexpr PreferenceKey::Type type = PreferenceKey::Type::integer;
    static std::optional<int> read(const QVariant& stored);
    static QVariant write(int value) { return value; }
};

template <>
struct PreferenceType<double> {
    static constexpr PreferenceKey::Type type = PreferenceKey::Type::real;
    static std::optional<double> read(const QVariant& stored);
    static QVariant write(double value) { return value; }
};

template <>
struct PreferenceType<QString> {
    static constexpr PreferenceKey::Type type = PreferenceKey::Type::text;
    static std::optional<QString> read(const QVariant& stored);
    static QVariant write(const QString& value) { return value; }
};

// No shortcut is written as no value: the key is removed.
template <>
struct PreferenceType<std::optional<HotKey>> {
    static constexpr PreferenceKey::Type type = PreferenceKey::Type::shortcut;
    static std::optional<std::optional<HotKey>> read(const QVariant& stored);
    static QVariant write(const std::optional<HotKey>& value)
    {
        return value ? QVariant(value->toStored()) : QVariant();
    }
};

// A typed key: its name, type, default, range and what an absent value
// means, declared once in the application's table and handed to whatever
// reads or writes it.
template <typename T>
class Pref {
public:
    Pref(const char* name, T defaultValue, WhenAbsent absent = WhenAbsent::meansDefault,
        std::optional<PreferenceRange> range = std::nullopt)
        : m_name(QString::fromLatin1(name))
        , m_default(std::move(defaultValue))
        , m_absent(absent)
        , m_range(range)
    {
    }

    const QString& name() const { return m_name; }
    const T& defaultValue() const { return m_default; }
    WhenAbsent whenAbsent() const { return m_absent; }
    const std::optional<PreferenceRange>& range() const { return m_range; }
    bool is(const QString& key) const { return key == m_name; }

    // The stored value when it is of this key's type.
    std::optional<T> stored(const Preferences& preferences) const
    {
        if (const auto value = preferences.stored(m_name))
            return PreferenceType<T>::read(*value);
        return std::nullopt;
    }
    // The stored value, else the default (or false, empty, none).
    T read(const Preferences& preferences) const
    {
        if (auto value = stored(preferences))
            return std::move(*value);
        return m_absent == WhenAbsent::meansFalse ? T{} : m_default;
    }
    void write(Preferences& preferences, const T& value) const
    {
        preferences.setValue(m_name, PreferenceType<T>::write(value));
    }
    void remove(Preferences& preferences) const { preferences.remove(m_name); }

    PreferenceKey describe() const
    {
        const QVariant registered
            = m_absent == WhenAbsent::meansDefault ? PreferenceType<T>::write(m_default) : QVariant();
        return PreferenceKey{m_name, PreferenceType<T>::type, registered, m_absent, m_range};
    }

private:
    QString m_name;
    T m_default;
    WhenAbsent m_absent;
    std::optional<PreferenceRange> m_range;
};

} // namespace pm
