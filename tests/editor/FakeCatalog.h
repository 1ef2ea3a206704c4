/*
 * An application catalogue held in a vector, for tests that need lookups but start no program.
 * Lookups and the full list read the same entries, while asking for a command line or launching
 * fails. The app helper builds an entry from an ID and a name.
 */
#pragma once

#include "platform/Applications.h"

#include <vector>

namespace pm::test {

// Installed applications without the file system: every entry is visible
// and found by its ID.
class FakeCatalog final : public ApplicationCatalog {
public:
    explicit FakeCatalog(std::vector<DesktopEntry> entries) : m_entries(std::move(entries)) {}
    std::vector<DesktopEntry> visible() const override { return m_entries; }
    std::optional<DesktopEntry> find(const QString& id) const override
    {
        // IDs are compared exactly, and with duplicates the earlier entry wins although visible
        // lists both.
        for (const DesktopEntry& e : m_entries)
            if (e.id == id)
                return e;
        return std::nullopt;
    }
    Result<QStringList> commandLine(const DesktopEntry&) const override
    {
        return Result<QStringList>::failure(QStringLiteral("not here"));
    }
    Result<qint64> launch(const DesktopEntry&) const override
    {
        return Result<qint64>::failure(QStringLiteral("not here"));
    }

private:
    std::vector<DesktopEntry> m_entries;
};

inline DesktopEntry app(const char* id, const char* name)
{
    DesktopEntry e;
    e.id = QString::fromUtf8(id);
    e.name = QString::fromUtf8(name);
    return e;
}

} // namespace pm::test
