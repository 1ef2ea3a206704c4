#pragma once

#include "platform/HotKeyGrabber.h"

#include <functional>

namespace pm::shortcuts {

// Where the desktop lets no program hold a combination (sway, a Wayland
// desktop without the shortcut portal): setting one fails with what the user
// can do instead, `advice` for that combination, and nothing is held.
class UnheldShortcut final : public HotKeyGrabber {
    Q_OBJECT
public:
    explicit UnheldShortcut(std::function<QString(const HotKey&)> advice, QObject* parent = nullptr)
        : HotKeyGrabber(parent)
        , m_advice(std::move(advice))
    {
    }
    Status set(std::optional<HotKey> hotKey) override { return hotKey ? failed(m_advice(*hotKey)) : succeeded(); }
    std::optional<HotKey> current() const override { return std::nullopt; }
    QString registration() const override { return {}; }

private:
    std::function<QString(const HotKey&)> m_advice;
};

} // namespace pm::shortcuts
