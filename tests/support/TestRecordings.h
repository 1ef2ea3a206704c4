#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pm::test {

// pocketsphinx-testdata's recordings: 16 kHz mono, raw or WAV.
inline const QString pocketsphinxTestData = QStringLiteral("/usr/share/pocketsphinx/test/data");

// 16 kHz mono samples of a recording (a path, or a name in
// pocketsphinx-testdata) between `leadSeconds` and a second of a quiet room's
// noise, as always-on listening hears it.
inline std::vector<std::int16_t> recording(const QString& name, int leadSeconds)
{
    QFile f(name.startsWith('/') ? name : pocketsphinxTestData + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QByteArray bytes = f.readAll();
    if (name.endsWith(".wav"))
        bytes = bytes.mid(44);
    std::vector<std::int16_t> out;
    std::uint32_t seed = 12345;
    auto room = [&](int n) {
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out.push_back(static_cast<std::int16_t>(static_cast<int>(seed >> 24) - 128) / 4);
        }
    };
    room(16000 * leadSeconds);
    const auto* s = reinterpret_cast<const std::int16_t*>(bytes.constData());
    out.insert(out.end(), s, s + bytes.size() / 2);
    room(16000);
    return out;
}

} // namespace pm::test
