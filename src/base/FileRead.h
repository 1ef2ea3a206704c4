#pragma once

#include <QByteArray>
#include <QString>

namespace pm {

// A whole file read at launch, where a person may have put anything in its
// place: a FIFO would block the read, a device never ends, a sparse file
// can claim gigabytes. Those are refused without reading them.
struct FileRead {
    enum class Outcome {
        read,
        absent, // no file, and no link there
        notRegular, // a FIFO, a device, or a link to nothing: to leave as it is
        tooLarge, // a regular file over the limit
        failed, // a folder, or could not be opened or read
    };
    Outcome outcome = Outcome::absent;
    QByteArray bytes; // when read
    QString reason; // otherwise, in words: "it is a FIFO, not a file"

    bool ok() const { return outcome == Outcome::read; }
};

// Reads `path` (following links to a regular file) if it is a regular file
// of at most `limit` bytes.
FileRead readRegularFile(const QString& path, qint64 limit);

// Why `path` is not a file that can be written through: a link to nothing
// (a drive not mounted), a FIFO or a device; empty when it can.
QString notWritableThrough(const QString& path);

} // namespace pm
