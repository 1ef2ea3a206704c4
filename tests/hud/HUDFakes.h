#pragma once

#include "hud/HUDScreen.h"
#include "hud/HUDSurface.h"
#include "hud/LevelSource.h"
#include "hud/NotchHUDController.h"

#include <QGuiApplication>

#include <functional>
#include <mutex>

namespace pm::test {

// The keys these tests hand to the display, with the program's defaults.
inline NotchHUDController::Keys hudKeys()
{
    return {Pref<bool>{"hudShown", true}, Pref<QString>{"hudScreen", QStringLiteral("builtIn")}};
}

// Registers the keys' defaults, as the program does at launch.
inline void registerDefaults(Preferences& preferences, const NotchHUDController::Keys& keys)
{
    preferences.registerDefault(keys.enabled.name(), keys.enabled.defaultValue());
    preferences.registerDefault(keys.target.name(), keys.target.defaultValue());
}

// Screens as a test describes them.
class FakeScreens final : public HUDScreenSource {
public:
    QList<HUDScreen> list;
    std::optional<qsizetype> main;
    QList<HUDScreen> screens() const override { return list; }
    std::optional<qsizetype> mainScreen() const override { return main; }
};

inline HUDScreen plainScreen(QRectF frame, qreal menuBar = 0, QString name = QStringLiteral("DP-1"))
{
    HUDScreen s;
    s.name = std::move(name);
    s.frame = frame;
    s.visibleFrame = frame.adjusted(0, menuBar, 0, 0);
    return s;
}

// A screen whose notch of `notch` pixels sits centred between two auxiliary areas.
inline HUDScreen notchedScreen(QRectF frame, qreal notch, qreal menuBar = 37)
{
    HUDScreen s = plainScreen(frame, menuBar, QStringLiteral("Built-in"));
    const qreal side = (frame.width() - notch) / 2;
    s.safeAreaTopInset = menuBar;
    s.auxiliaryTopLeft = QRectF(frame.left(), frame.top(), side, menuBar);
    s.auxiliaryTopRight = QRectF(frame.right() - side, frame.top(), side, menuBar);
    return s;
}

// Records what the controller asks of its window.
class FakeSurface final : public HUDSurface {
public:
    struct Log {
        QList<std::pair<HUDLayout, bool>> layouts;
        int fronts = 0;
        int outs = 0;
        bool onScreen = false;
    };
    explicit FakeSurface(Log& log) : m_log(log) {}
    void applyLayout(const HUDLayout& layout, bool animated) override { m_log.layouts.append({layout, animated}); }
    void orderFront() override
    {
        ++m_log.fronts;
        m_log.onScreen = true;
    }
    void orderOut() override
    {
        ++m_log.outs;
        m_log.onScreen = false;
    }
    bool isOnScreen() const override { return m_log.onScreen; }
    QRectF targetFrame() const override
    {
        return m_log.layouts.isEmpty() ? QRectF() : m_log.layouts.last().first.frame;
    }

private:
    Log& m_log;
};

// A level source whose levels a test pushes, from any thread.
class FakeLevelSource final : public LevelSource {
public:
    LevelSubscription subscribeLevels(std::function<void(float)> sink) override
    {
        std::lock_guard lock(m_mutex);
        m_sink = std::move(sink);
        ++subscriptions;
        return LevelSubscription([this] {
            std::lock_guard l(m_mutex);
            m_sink = nullptr;
        });
    }
    void push(float level)
    {
        std::lock_guard lock(m_mutex);
        if (m_sink)
            m_sink(level);
    }
    bool subscribed()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<bool>(m_sink);
    }
    int subscriptions = 0;

private:
    std::mutex m_mutex;
    std::function<void(float)> m_sink;
};

// One offscreen GUI application for the whole test program.
inline void ensureOffscreenApp(const char* name)
{
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QGuiApplication app(argc, argv);
}

} // namespace pm::test
