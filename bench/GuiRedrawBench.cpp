// Redraw cost of a headless editor frame of 1016 x 743 built like the classic
// page: its background, the tool bar strip, and every knob and switch of the
// closed panel and the keyboard panel as film strips. A full repaint, and
// the repaint after one knob moved.

#include <benchmark/benchmark.h>

#include <vector>

#include "editor/artwork/Artwork.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ResourceIds.h"
#include "editor/tables/ToolBarLayout.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CMovieBitmap.h"
#include "widgets/BitmapCache.h"

namespace {

namespace tables = lumo::editor::tables;

// Builds the frame once per benchmark: background, a tool-bar container, then the closed panel and
// the keyboard panel below it, keeping the knobs so a benchmark can move one.
struct EditorScene {
  CFrame* frame = nullptr;
  std::vector<CMovieBitmap*> knobs;

  EditorScene() {
    // Artwork is installed and the cache user added before any getBitmap call below; the
    // destructor removes that user again.
    lumo::artwork::installArtwork();
    BitmapCache::addUser();
    frame = new CFrame(CRect(0, 0, tables::kEditorWidth, tables::kEditorHeight), nullptr, nullptr);
    frame->setBackground(BitmapCache::getBitmap(tables::kClosedBackground));
    auto* bar = new CViewContainer(CRect(0, 0, tables::kEditorWidth, tables::kToolBarHeight));
    bar->setBackground(BitmapCache::getBitmap(tables::kToolBarBackground));
    frame->addView(bar);
    addPanel(tables::kClosedPanel.data(), tables::kClosedPanel.size(), tables::kToolBarHeight);
    addPanel(tables::kKeyboardPanel.data(), tables::kKeyboardPanel.size(),
             tables::kToolBarHeight + tables::kKeyboardPanelTop);
    // One render here, so the timed loops start from a frame already drawn.
    frame->render();
  }
  ~EditorScene() {
    frame->forget();
    BitmapCache::removeUser();
  }
  // The destructor releases the frame and the cache user once; a copy would do both twice.
  EditorScene(const EditorScene&) = delete;
  EditorScene& operator=(const EditorScene&) = delete;

  // Offsets each placement by `top`: a knob at y 10 in the keyboard panel lands at kToolBarHeight
  // + kKeyboardPanelTop + 10. Widgets other than knobs and switches are skipped.
  void addPanel(const tables::Placement* placements, std::size_t count, int top) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto& p = placements[i];
      if (p.widget == tables::Widget::Knob || p.widget == tables::Widget::DoubleKnob) {
        const auto& look = tables::kKnobLooks[static_cast<std::size_t>(p.look)];
        auto* knob = new CMovieBitmap(CRect(p.x, top + p.y, p.x + look.frameWidth, top + p.y + look.frameHeight),
                                      nullptr, 0, look.frames, look.frameHeight, BitmapCache::getBitmap(look.strip));
        knob->setValue(0.5f);
        frame->addView(knob);
        knobs.push_back(knob);
      } else if (p.widget == tables::Widget::Switch) {
        const auto& look = tables::kSwitchLooks[static_cast<std::size_t>(p.look)];
        // Switches use the transparent strip and draw with transparency so the panel behind shows
        // through; they are not kept in `knobs`.
        auto* strip = BitmapCache::getTransparentBitmap(look.strip);
        auto* lever = new CMovieBitmap(CRect(p.x, top + p.y, p.x + look.frameWidth, top + p.y + look.frameHeight),
                                       nullptr, 0, look.positions, look.frameHeight, strip);
        lever->setTransparency(true);
        frame->addView(lever);
      }
    }
  }
};

void BM_FullRepaint(benchmark::State& state) {
  EditorScene scene;
  for (auto _ : state) {
    // Every iteration invalidates the whole frame, so each render repaints all of it.
    scene.frame->invalidateAll();
    benchmark::DoNotOptimize(scene.frame->render());
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_OneKnobDirty(benchmark::State& state) {
  EditorScene scene;
  CMovieBitmap* knob = scene.knobs[scene.knobs.size() / 2];
  float value = 0.0f;
  for (auto _ : state) {
    // Starts at 0, so the first iteration sets 1, the next 0, and so on: each render follows a
    // real change, with nothing invalidated by hand.
    value = value > 0.5f ? 0.0f : 1.0f;
    knob->setValue(value);
    benchmark::DoNotOptimize(scene.frame->render());
  }
}
BENCHMARK(BM_OneKnobDirty)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
