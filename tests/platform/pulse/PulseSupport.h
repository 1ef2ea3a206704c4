#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pm::test {

// The private sound server of scripts/ci-services. Tests that need it fail,
// naming what is missing, when it is not there.
inline QString missingServices()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("PARLOMATIC_CI_MIC_FEED"))
        return QStringLiteral("no private sound server: run under eval \"$(scripts/ci-services start)\"");
    return {};
}

#define PM_REQUIRE_SOUND_SERVER()                                                                                      \
    do {                                                                                                               \
        const QString missing = ::pm::test::missingServices();                                                         \
        if (!missing.isEmpty())                                                                                        \
            FAIL() << missing.toStdString();                                                                           \
    } while (0)

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs = 20'000)
{
    QProcess p;
    p.start(program, args);
    ToolRun run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("%1 did not finish").arg(program);
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return run;
}

inline QString pactl(const QStringList& args)
{
    const ToolRun run = runTool(QStringLiteral("pactl"), args);
    EXPECT_EQ(run.exitCode, 0) << "pactl " << args.join(' ').toStdString() << ": " << run.err.toStdString();
    return run.out;
}

// The index of the loaded module whose arguments contain `needle`, or -1.
inline int moduleIndex(const QString& needle)
{
    for (const QString& line : pactl({"list", "modules", "short"}).split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() >= 3 && fields[2].contains(needle))
            return fields[0].toInt();
    }
    return -1;
}

// The arguments a loaded module was loaded with, to load it again.
inline QStringList moduleArguments(int index)
{
    for (const QString& line : pactl({"list", "modules", "short"}).split('\n'))
        if (line.startsWith(QString::number(index) + '\t'))
            return line.section('\t', 2, 2).split(' ', Qt::SkipEmptyParts);
    return {};
}

// Modules loaded for one test and unloaded afterwards, the default source put back.
class ScopedModules {
public:
    ScopedModules() : m_defaultSource(pactl({"get-default-source"})) {}
    ~ScopedModules()
    {
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
            runTool(QStringLiteral("pactl"), {"unload-module", *it});
        runTool(QStringLiteral("pactl"), {"set-default-source", m_defaultSource});
    }
    void load(const QStringList& args)
    {
        const QString index = pactl(QStringList{"load-module"} + args);
        ASSERT_FALSE(index.isEmpty()) << args.join(' ').toStdString();
        m_modules.push_back(index);
    }

private:
    QString m_defaultSource;
    QStringList m_modules;
};

// A spoken WAV file (espeak-ng), played into the sink whose monitor is the
// virtual microphone.
class Speaker {
public:
    QString say(const QString& text, const QString& name)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".wav"));
        const ToolRun run = runTool(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "150", "-w", path, text});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return path;
    }
    // The phrase `times` times, with `gapSeconds` of silence after each.
    QString repeat(const QString& text, int times, double gapSeconds, const QString& name)
    {
        const QString once = say(text, name + QStringLiteral("-once"));
        const QString gapped = m_dir.filePath(name + QStringLiteral("-gapped.wav"));
        ToolRun run = runTool(QStringLiteral("sox"), {once, gapped, "pad", "0", QString::number(gapSeconds)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString path = m_dir.filePath(name + QStringLiteral(".wav"));
        QStringList args;
        for (int i = 0; i < times; ++i)
            args << gapped;
        run = runTool(QStringLiteral("sox"), args << path);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return path;
    }
    void play(const QString& path)
    {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("paplay"),
            {QStringLiteral("--device=%1").arg(qEnvironmentVariable("PARLOMATIC_CI_MIC_FEED")), path});
        ASSERT_TRUE(p->waitForStarted());
        m_players.push_back(std::move(p));
    }
    ~Speaker()
    {
        for (auto& p : m_players)
            p->waitForFinished(20'000);
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_players;
};

// Waits for something to happen while the event loop runs; how long it took
// is not what is tested.
inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 20'000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace pm::test
