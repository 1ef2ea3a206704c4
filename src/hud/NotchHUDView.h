#pragma once

#include "design/Animator.h"
#include "hud/FrameTicker.h"
#include "hud/HUDGeometry.h"
#include "hud/HUDPainter.h"
#include "hud/HUDStateHolder.h"

#include <QRegion>
#include <QWidget>

namespace pm {

// The pill inside the panel. It follows the state holder: it drops open with
// the notch spring while a stage is active and retracts when it is not, fades
// its row in shortly after opening and out at once on closing, cross-fades the
// glyphs when the stage changes, and animates the dots and level bars.
class NotchHUDView final : public QWidget {
    Q_OBJECT
public:
    NotchHUDView(HUDStateHolder& state, AnimationClock* clock = nullptr, QWidget* parent = nullptr);
    ~NotchHUDView() override;

    void setLayout(const HUDLayout& layout);
    const HUDLayout& hudLayout() const { return m_layout; }

    // The frame the view draws now.
    HUDScene scene() const;

    // Where nothing composites the window's transparent pixels (they show
    // black), the view cuts its window to the pill's outline as it draws.
    void setShapesWindow(bool shapes);
    bool shapesWindow() const { return m_shapesWindow; }

signals:
    // What the view draws changed, shown or not: a surface that is not the
    // view's own window draws scene() again.
    void frameChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();
    void stageChanged(const HUDStage& stage);
    void updateTicker();
    void shapeWindow();

    HUDStateHolder& m_state;
    AnimationClock& m_clock;
    HUDLayout m_layout;
    SpringAnimator m_open;
    CurveAnimator m_rowOpacity;
    CurveAnimator m_stageProgress;
    HUDStage m_shownStage;
    HUDStage m_previousStage;
    FrameTicker m_ticker; // dots and moving bars
    bool m_shapesWindow = false;
    QRegion m_windowShape;
};

} // namespace pm
