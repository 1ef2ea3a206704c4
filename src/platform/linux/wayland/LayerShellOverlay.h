#pragma once

#include "platform/ScreenOverlay.h"

#include <QObject>

#include <memory>

namespace pm {

// A ScreenOverlay as a surface of the compositor's overlay layer
// (zwlr_layer_shell_v1, on KWin and wlroots compositors such as sway),
// anchored at the top left of its output, with an empty input region and no
// keyboard interactivity. It keeps a Wayland connection of its own, so it
// works whichever platform Qt draws its windows on.
class LayerShellOverlay final : public QObject, public ScreenOverlay {
    Q_OBJECT
public:
    // Null without a Wayland display or without the layer shell on it.
    static std::unique_ptr<LayerShellOverlay> connect();
    ~LayerShellOverlay() override;
    LayerShellOverlay(const LayerShellOverlay&) = delete;
    LayerShellOverlay& operator=(const LayerShellOverlay&) = delete;

    void present(const QImage& frame, QPoint offset, const QString& screen) override;
    void hide() override;

    // The compositor placed the surface and drew its first frame.
    bool isMapped() const;

private:
    struct Impl;
    explicit LayerShellOverlay(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace pm
