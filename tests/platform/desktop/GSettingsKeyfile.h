#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace pm::test {

// GSettings kept in a keyfile of the test's own (or another backend named),
// for as long as the object lives.
class GSettingsKeyfile {
public:
    explicit GSettingsKeyfile(const char* backend = "keyfile")
    {
        for (const char* name : {"XDG_CONFIG_HOME", "GSETTINGS_BACKEND", "XDG_CURRENT_DESKTOP"})
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", backend);
    }
    ~GSettingsKeyfile()
    {
        for (const auto& [name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

} // namespace pm::test
