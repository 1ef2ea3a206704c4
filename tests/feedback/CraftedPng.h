#pragma once

#include <QByteArray>
#include <QSize>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>

namespace pm::test {

// A PNG file written by hand, so that its header can claim any size: 8-bit
// RGBA, `rows` rows of transparent black (at most the height), each row
// unfiltered. With fewer rows than the height the data ends early, as a
// crafted file's would.
inline QByteArray pngClaiming(QSize size, int rows)
{
    auto crc32 = [](const QByteArray& bytes) {
        static const auto table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        std::uint32_t c = 0xFFFFFFFFU;
        for (const char b : bytes)
            c = table[(c ^ std::uint8_t(b)) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFU;
    };
    // Typed results: with string builders a deduced type would refer to temporaries.
    auto be32 = [](std::uint32_t v) -> QByteArray {
        QByteArray out(4, '\0');
        qToBigEndian(v, out.data());
        return out;
    };
    auto chunk = [&](const char* type, const QByteArray& data) -> QByteArray {
        const QByteArray typed = QByteArray(type) + data;
        return be32(std::uint32_t(data.size())) + typed + be32(crc32(typed));
    };
    QByteArray header = be32(std::uint32_t(size.width())) + be32(std::uint32_t(size.height()));
    header += QByteArray::fromHex("0806000000"); // depth 8, RGBA, deflate, no filter, no interlace
    const qsizetype rowBytes = 1 + qsizetype(size.width()) * 4;
    // qCompress puts the length before the zlib stream; PNG wants the stream alone.
    const QByteArray pixels = qCompress(QByteArray(rowBytes * std::min(rows, size.height()), '\0'), 1).mid(4);
    QByteArray file = QByteArray::fromHex("89504E470D0A1A0A");
    file += chunk("IHDR", header);
    file += chunk("IDAT", pixels);
    file += chunk("IEND", {});
    return file;
}

} // namespace pm::test
