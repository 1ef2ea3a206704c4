// Cost of drawing the notch display: one frame with moving level bars (goal:
// under 2 ms, so 24-30 fps stays under a tenth of a core), and every frame of
// a whole stage change from a trigger to its closed pill.
#include "design/AnimationClock.h"
#include "hud/HUDGeometry.h"
#include "hud/HUDPainter.h"
#include "hud/HUDStateHolder.h"
#include "hud/NotchHUDView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace pm {
namespace {

HUDLayout benchLayout()
{
    const HUDScreen screen{"DP-1", {0, 0, 1920, 1080}, {0, 24, 1920, 1056}, 0, {}, {}};
    return hudLayout(screen, 120, hudRowChrome(HUDStageKind::listening));
}

void renderFrame(benchmark::State& st, const HUDStage& stage)
{
    const HUDLayout layout = benchLayout();
    QImage image(layout.panelSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    HUDScene scene;
    scene.panelSize = layout.panelSize();
    scene.stage = stage;
    scene.previousStage = stage;
    scene.displayedText = stage.text();
    scene.amplitude = 0.35f;
    double t = 0;
    for (auto _ : st) {
        scene.time = (t += 1.0 / 24);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintHUD(painter, scene);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_HUDFrameLevelBars(benchmark::State& st) { renderFrame(st, HUDStage::listening("open terminal")); }
BENCHMARK(BM_HUDFrameLevelBars)->Unit(benchmark::kMicrosecond);

void BM_HUDFrameMatchingDots(benchmark::State& st) { renderFrame(st, HUDStage::matching("open")); }
BENCHMARK(BM_HUDFrameMatchingDots)->Unit(benchmark::kMicrosecond);

// Trigger, success, close: the view's own widget paint at 60 frames a second
// until the pill is gone (about 2.1 s of animation, 128 frames).
void BM_HUDStageTransition(benchmark::State& st)
{
    const HUDLayout layout = benchLayout();
    ManualAnimationClock clock;
    HUDStateHolder state(clock.manualClock());
    NotchHUDView view(state, &clock);
    view.resize(layout.panelSize().toSize());
    view.setLayout(layout);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    int frames = 0;
    auto run = [&](std::chrono::milliseconds span) {
        for (auto t = 0ms; t < span; t += 16ms) {
            clock.advance(16ms);
            image.fill(Qt::transparent);
            view.render(&image, {}, {}, QWidget::DrawChildren);
            ++frames;
        }
    };
    for (auto _ : st) {
        state.setAmplitude(0.3f);
        state.setStage(HUDStage::listening("open terminal"));
        run(1000ms);
        state.setStage(HUDStage::success("open terminal"));
        run(500ms);
        state.setStage(HUDStage::closing());
        run(520ms);
        state.setStage(HUDStage::idle());
        benchmark::DoNotOptimize(image.constBits());
    }
    st.counters["frames"] = static_cast<double>(frames) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_HUDStageTransition)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pm

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
