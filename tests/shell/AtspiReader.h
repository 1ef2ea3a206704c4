#pragma once

#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace pm::test {

// This process as a screen reader reads it: a pyatspi client on the
// accessibility bus (atspi_tree.py --listen) that walks the windows and
// gathers the events a screen reader acts on. Every question spins this
// process's event loop, which answers the client over D-Bus meanwhile.
class AtspiReader {
public:
    struct Node {
        int depth = 0;
        QString role;
        QString name;
        QStringList states;
        QString description;
        QString value;
        // The names of the objects it lies in, the window's first.
        QStringList ancestors;
    };
    struct Event {
        QString type;
        QString role;
        QString name;
        int detail = 0;
        // A notification's words, a description or a value.
        QString said;
    };

    // Reads the process `pid`, this one by default.
    explicit AtspiReader(qint64 pid = QCoreApplication::applicationPid())
    {
        // Debian's own interpreter, which has Debian's pyatspi.
        m_client.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(PM_ATSPI_TREE_SCRIPT), QStringLiteral("--listen"), QString::number(pid)});
        m_ready = spinUntil([this] { return hasLine(QStringLiteral("ready")); }, 60'000);
        m_out.clear();
        // The bridge learns of the new listener over the bus.
        spinUntil([] { return false; }, 800);
    }
    ~AtspiReader()
    {
        m_client.closeWriteChannel();
        if (!spinUntil([this] { return m_client.state() == QProcess::NotRunning; }, 10'000))
            m_client.kill();
        m_client.waitForFinished(2000);
    }
    AtspiReader(const AtspiReader&) = delete;
    AtspiReader& operator=(const AtspiReader&) = delete;

    bool ready() const { return m_ready; }
    QString errors() { return QString::fromUtf8(m_client.readAllStandardError()); }

    QList<Node> walk()
    {
        QList<Node> nodes;
        QStringList path;
        for (const QString& line : ask(QStringLiteral("walk"))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() < 6)
                continue;
            Node node{f[0].toInt(), f[1], f[2], f[3].split(QLatin1Char(','), Qt::SkipEmptyParts), f[4], f[5], {}};
            path = path.mid(0, node.depth);
            node.ancestors = path;
            while (path.size() < node.depth)
                path << QString();
            path << node.name;
            nodes << node;
        }
        return nodes;
    }

    // The events since the last call, after letting them arrive.
    QList<Event> events(int settleMs = 600)
    {
        spinUntil([] { return false; }, settleMs);
        QList<Event> all;
        for (const QString& line : ask(QStringLiteral("events"))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() >= 5)
                all << Event{f[0], f[1], f[2], f[3].toInt(), f[4]};
        }
        return all;
    }

    // Presses a key (an X keysym name: "Tab") as the screen reader's registry does.
    void press(const QString& key) { ask(QStringLiteral("key ") + key); }

    static std::optional<Node> find(const QList<Node>& nodes, const QString& role, const QString& name)
    {
        for (const Node& node : nodes)
            if (node.role == role && node.name == name)
                return node;
        return std::nullopt;
    }
    static std::optional<Node> focused(const QList<Node>& nodes)
    {
        for (const Node& node : nodes)
            if (node.states.contains(QStringLiteral("focused")))
                return node;
        return std::nullopt;
    }
    // What a screen reader spoke from notifications, in order.
    static QStringList notifications(const QList<Event>& events)
    {
        QStringList said;
        for (const Event& e : events)
            if (e.type.startsWith(QLatin1String("object:state-changed:showing"))
                && e.role == QLatin1String("notification") && e.detail == 1)
                said << e.said;
        return said;
    }
    // The objects that took the focus, "role name" each.
    static QStringList focusMoves(const QList<Event>& events)
    {
        QStringList moves;
        for (const Event& e : events)
            if (e.type.startsWith(QLatin1String("object:state-changed:focused")) && e.detail == 1)
                moves << e.role + QLatin1Char(' ') + e.name;
        return moves;
    }

private:
    bool hasLine(const QString& line)
    {
        m_out += QString::fromUtf8(m_client.readAllStandardOutput());
        return m_out.split(QLatin1Char('\n')).contains(line) || m_client.state() == QProcess::NotRunning;
    }
    QStringList ask(const QString& command)
    {
        m_out.clear();
        m_client.write((command + QLatin1Char('\n')).toUtf8());
        spinUntil([this] { return hasLine(QStringLiteral("end")); }, 60'000);
        QStringList lines = m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("end"));
        m_out.clear();
        return lines;
    }

    QProcess m_client;
    QString m_out;
    bool m_ready = false;
};

} // namespace pm::test
