// Widgets made and destroyed on the GUI thread while another thread keeps
// changing their parameters: no change ever reaches a widget that is gone,
// and the registry stays whole.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/widgets/support/WidgetBench.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AKnob.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"

using namespace lumo::widgets::test;

namespace {

CBitmap* blank(int w, int h) { return new CBitmap(juce::Image(juce::Image::RGB, w, h, true)); }

TEST(ReceptorLifetime, WidgetsComeAndGoWhileTheirParametersChangeOnAnotherThread) {
  WidgetBench bench;
  CBitmap* strip = blank(42, 41 * 64);
  CBitmap* handle = blank(16, 8);
  KnobDescriptor knobLook(strip, 42, 41, 64, false);
  SwitchDescriptor switchLook(strip, 42, 41, 3, false);
  SliderDescriptor sliderLook(nullptr, handle, 20, 47, 16, 8, 4, 1, 37, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> changes{0};
  std::thread automation([&] {
    int i = 0;
    while (!stop.load()) {
      bench.plugin.setParameter(26 + (i % 3), static_cast<float>(i % 100) / 99.0f);
      changes.fetch_add(1);
      ++i;
    }
  });
  for (int round = 0; round < 300; ++round) {
    auto* knob = bench.add(new AKnob(&knobLook, &bench.instrument, 26, 27, true), 10, 10);
    auto* fine = bench.add(new ADoubleKnob(&knobLook, &bench.instrument, 27, 28, true), 60, 10);
    auto* slider = bench.add(new ASlider(&sliderLook, &bench.instrument, 28, true), 110, 10);
    auto* sw = bench.add(new ASwitch(&switchLook, &bench.instrument, 26, true), 160, 10);
    bench.idle();  // delivers what the other thread changed meanwhile
    if (round % 3 == 0) bench.drag(CPoint(20, 20), CPoint(20, 10));
    delete knob;
    bench.idle();
    delete fine;
    delete slider;
    bench.render();
    delete sw;
    EXPECT_EQ(bench.gui.receptorCount(), 0);
  }
  while (changes.load() < 1000) std::this_thread::yield();
  stop = true;
  automation.join();
  bench.render();  // the changes still waiting reach nobody
  EXPECT_TRUE(bench.root->isClean());
  strip->forget();
  handle->forget();
}

}  // namespace
