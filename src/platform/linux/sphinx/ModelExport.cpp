/*
 * Turns n-gram model text into the library's binary form on disk, and tests whether such a binary
 * loads. The text goes to a temporary file in the target's folder, is parsed from there, written
 * as a second temporary file and renamed over the target, so each step must succeed before the
 * next.
 */
#include "platform/linux/sphinx/ModelExport.h"

#include "base/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

namespace pm::sphinx {

namespace {

// Owns both library objects, so every return frees them. lm is freed before lmath, the log table
// it was read with.
struct Model {
    logmath_t* lmath = logmath_init(1.0001, 0, 0);
    ngram_model_t* lm = nullptr;
    ~Model()
    {
        if (lm)
            ngram_model_free(lm);
        logmath_free(lmath);
    }
};

} // namespace

Status writeBinaryModel(const QString& arpa, const QString& path)
{
    err_set_logfp(nullptr);
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return failed(QStringLiteral("Could not create the folder %1").arg(target.absolutePath()));

    // Reads errno when called, so errno is zeroed before each step; otherwise a stale value from
    // earlier work could be reported as the reason.
    const auto why = [&target] { return writeFailureReason(errno, target.absolutePath()); };
    QTemporaryFile arpaFile(target.absolutePath() + QStringLiteral("/.triggers-XXXXXX.arpa"));
    errno = 0;
    if (!arpaFile.open())
        return failed(QStringLiteral("Could not write a file in %1: %2").arg(target.absolutePath(), why()));
    const QByteArray bytes = arpa.toUtf8();
    errno = 0;
    // The parser opens the file by name, so buffered bytes must be flushed out first.
    if (arpaFile.write(bytes) != bytes.size() || !arpaFile.flush())
        return failed(QStringLiteral("Could not write the model text in %1: %2").arg(target.absolutePath(), why()));

    Model model;
    model.lm = ngram_model_read(nullptr, arpaFile.fileName().toUtf8().constData(), NGRAM_ARPA, model.lmath);
    if (!model.lm)
        return failed(QStringLiteral("The n-gram model text does not parse"));

    // Same folder as the target, since rename(2) cannot cross file systems.
    QTemporaryFile binFile(target.absolutePath() + QStringLiteral("/.triggers-XXXXXX.bin"));
    errno = 0;
    if (!binFile.open())
        return failed(QStringLiteral("Could not write a file in %1: %2").arg(target.absolutePath(), why()));
    // Closing keeps the file and its reserved name, which the library reopens itself.
    binFile.close();
    const QByteArray binPath = binFile.fileName().toUtf8();
    errno = 0;
    if (ngram_model_write(model.lm, binPath.constData(), NGRAM_BIN) != 0)
        return failed(QStringLiteral("Could not write the binary model in %1: %2").arg(target.absolutePath(), why()));
    // rename(2) replaces the old model atomically; a reader sees one or the other.
    if (std::rename(binPath.constData(), QFile::encodeName(path).constData()) != 0)
        return failed(QStringLiteral("Could not move the model into place at %1").arg(path));
    // The temporary name no longer exists after the rename; on earlier returns auto-remove deletes
    // it.
    binFile.setAutoRemove(false);
    return succeeded();
}

Status checkBinaryModel(const QString& path)
{
    err_set_logfp(nullptr);
    Model model;
    model.lm = ngram_model_read(nullptr, QFile::encodeName(path).constData(), NGRAM_BIN, model.lmath);
    if (!model.lm)
        return failed(QStringLiteral("The language model at %1 does not load").arg(path));
    return succeeded();
}

} // namespace pm::sphinx
