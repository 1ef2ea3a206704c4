#pragma once

// The whole program in a Wayland session of scripts/ci-services, with no X
// server: "take screenshot" is said into the virtual microphone and must
// come out as Ctrl+Shift+K in the focused native window (wev).

#include "core/Phrase.h"
#include "platform/pulse/PulseSupport.h"
#include "platform/wayland/EventClient.h"
#include "program/ProgramRun.h"

#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm::test {

struct WaylandSession {
    QStringList passed; // this process's variables the program's session shares
    QList<QPair<QString, QString>> set; // and those it is given
    QString keysWay; // the way for keys the program must log
    QStringList startLines; // what else it must log at start
};

inline void expectSpokenShortcutReachesNativeWindow(const WaylandSession& session)
{
    constexpr std::uint16_t macKeyK = 40;
    if (qEnvironmentVariableIsEmpty("PARLOMATIC_CI_MIC_FEED"))
        FAIL() << "no virtual microphone: run under eval \"$(scripts/ci-services start)\"";

    ProgramHome home;
    home.completeSetUp();
    home.writePhrases({Phrase::make(QUuid::createUuidV5(QUuid(), QStringLiteral("take screenshot")),
        QStringLiteral("take screenshot"),
        Action::shortcut(macKeyK, ModifierSet{ModifierSet::control(), ModifierSet::shift()}), true, 0, 0,
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), std::nullopt)});
    QProcessEnvironment env = home.environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    for (const QString& name : session.passed)
        env.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
    for (const auto& [name, value] : session.set)
        env.insert(name, value);
    ProgramRun program(home, env);
    ASSERT_TRUE(program.waitForLog(QStringLiteral("Keys go through ") + session.keysWay, 30'000))
        << program.output().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("Trigger model installed"), 60'000))
        << program.output().toStdString();
    // Speaking once the display says "Listening", as a person would: the
    // virtual microphone's first sound reaches the program only after a while.
    ASSERT_TRUE(program.waitForLog(QStringLiteral("First audio buffer received"), 30'000))
        << program.output().toStdString();
    for (const QString& line : session.startLines)
        EXPECT_TRUE(program.hasLogged(line)) << line.toStdString() << "\n" << program.output().toStdString();

    // The user's app, in front of the program's windows.
    EventClient app(qEnvironmentVariable("WAYLAND_DISPLAY"));
    ASSERT_TRUE(app.waitForActivation()) << app.output().toStdString();
    app.skipSeen();

    Speaker speaker;
    const QString spoken = speaker.say(QStringLiteral("take screenshot"), QStringLiteral("utterance"));
    const QString padded = spoken + QStringLiteral(".padded.wav");
    const ToolRun sox = runTool(
        QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QStringLiteral("0.4"), QStringLiteral("0.6")});
    ASSERT_EQ(sox.exitCode, 0) << sox.err.toStdString();
    speaker.play(padded);

    ASSERT_TRUE(app.waitFor(key(KEY_K, false), 30'000)) << app.seenSinceSkip().toStdString() << "\n"
                                                        << program.output().toStdString();
    // K came with Control and Shift held.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(depressed: [0-9a-f]+: Shift Control)"))
                    .match(app.seenSinceSkip())
                    .hasMatch())
        << app.seenSinceSkip().toStdString();
}

} // namespace pm::test
