#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace pm {

// Every preference key, in one place.
namespace prefs {
inline constexpr auto playSoundOnMatch = "playSoundOnMatch";
inline constexpr auto showNotchHUD = "showNotchHUD";
inline constexpr auto hudTarget = "hudTarget";
inline constexpr auto autoPauseWhenOtherAppUsesMic = "autoPauseWhenOtherAppUsesMic";
inline constexpr auto avoidAirPodsCallQuality = "avoidAirPodsCallQuality";
inline constexpr auto prefixHoldOffMs = "prefixHoldOffMs";
inline constexpr auto debugLiveCaptions = "debugLiveCaptions";
inline constexpr auto hideMenuBarIcon = "hideMenuBarIcon";
inline constexpr auto hasCompletedOnboarding = "hasCompletedOnboarding";
inline constexpr auto globalPauseShortcut = "KeyboardShortcuts_globalPause";
} // namespace prefs

// A typed store over QSettings, written as JSON so that numbers and booleans
// read back with their types. Registered defaults answer for absent keys but
// are never written.
class Preferences final : public QObject {
    Q_OBJECT
public:
    // Default: $XDG_CONFIG_HOME/Parlomatic/preferences.json.
    explicit Preferences(const QString& filePath = {}, QObject* parent = nullptr);
    ~Preferences() override;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The process-wide store (created on first use).
    static Preferences& shared();

    // The registered defaults of every preference.
    void registerDefaults();
    void registerDefault(const QString& key, const QVariant& value);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    // Only what is stored: nullopt when absent (defaults ignored).
    std::optional<QVariant> stored(const QString& key) const;
    bool contains(const QString& key) const;

    // "Absent means false": true only when stored and true.
    bool storedBool(const QString& key) const;
    // "Absent means default": stored value if it is a bool, else the default, else `fallback`.
    bool boolValue(const QString& key, bool fallback = false) const;
    double doubleValue(const QString& key, double fallback = 0) const;
    qint64 intValue(const QString& key, qint64 fallback = 0) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

signals:
    // Emitted after a stored value changed (set or removed).
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
};

} // namespace pm
