// Random gestures on every widget kind while another thread keeps setting
// the widgets' parameters, as host automation does; now and then the whole
// panel is destroyed and built again while the changes go on. Half of the
// gestures aim at a widget picked at random, so small widgets get their
// share; the others land anywhere. Run under the
// sanitizers it shows that no change reaches a widget that is gone and that
// nothing the widgets share is touched from two threads.
//
// A fixed number of gestures by default; LUMO_SOAK_SECONDS=60 runs for that
// long instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>

#include "tests/widgets/support/Gallery.h"

using namespace lumo::widgets::test;

namespace {

TEST(WidgetSoak, RandomGesturesOnEveryWidgetKindWhileAnotherThreadSetsParameters) {
  WidgetBench bench;
  auto* page = new PicturePanel(&bench.instrument, &bench.gui, lumo::editor::tables::kClosedBackground,
                                WidgetBench::kTop);
  page->setBounds(0, 0, WidgetBench::kWidth, WidgetBench::kHeight - WidgetBench::kTop);
  bench.root->addChild(page);
  auto gallery = std::make_unique<Gallery>(bench);
  gallery->build(page);
  const std::vector<int> ids(gallery->parameters.begin(), gallery->parameters.end());

  const char* seconds = std::getenv("LUMO_SOAK_SECONDS");
  const double duration = seconds != nullptr ? std::atof(seconds) : 0.0;
  const auto start = std::chrono::steady_clock::now();
  auto goOn = [&](int gesture) {
    if (duration <= 0.0) return gesture < 1500;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < duration;
  };

  std::atomic<bool> stop{false};
  std::atomic<long> automated{0};
  std::thread automation([&] {
    std::mt19937 random(7);
    while (!stop.load()) {
      const int id = ids[random() % ids.size()];
      bench.plugin.setParameter(id, static_cast<float>(random() % 1001) / 1000.0f);
      automated.fetch_add(1);
    }
  });

  std::mt19937 random(11);
  const long kButtons[] = {kLButton, kLButton, kLButton | kShift, kRButton, kLButton | kAlt, kRButton | kShift};
  std::set<std::string> kinds;  // every kind of widget on the panel
  for (const AComponent* child : page->children()) kinds.insert(typeid(*child).name());
  std::set<std::string> aimedAt;
  int gesture = 0;
  for (; goOn(gesture); ++gesture) {
    int x = static_cast<int>(random() % WidgetBench::kWidth);
    int y = static_cast<int>(random() % (WidgetBench::kHeight - WidgetBench::kTop));
    if (random() % 2 == 0) {
      const auto& children = page->children();
      const AComponent* target = children[random() % children.size()];
      aimedAt.insert(typeid(*target).name());
      x = target->getX() + static_cast<int>(random() % static_cast<unsigned>(std::max(1, target->getWidth())));
      y = target->getY() + static_cast<int>(random() % static_cast<unsigned>(std::max(1, target->getHeight())));
    }
    const long buttons = kButtons[random() % std::size(kButtons)];
    switch (random() % 8) {
      case 0:
      case 1:
      case 2: {  // a drag
        bench.down(x, y, buttons);
        const int steps = 1 + static_cast<int>(random() % 20);
        for (int s = 0; s < steps; ++s)
          bench.moveTo(x + static_cast<int>(random() % 41) - 20, y + static_cast<int>(random() % 81) - 40, buttons);
        bench.up(x, y, buttons);
        break;
      }
      case 3:  // a click, sometimes answered by a menu
        if (random() % 2 == 0) bench.script.chooseMenuIndex({static_cast<long>(random() % 4)});
        bench.click(x, y, buttons);
        bench.script.forget();
        break;
      case 4:  // the pointer rests
        bench.hover(x, y);
        bench.advance(static_cast<int>(random() % 1200));
        bench.idle();
        break;
      case 5:  // learn mode on or off
        bench.instrument.learning = random() % 4 == 0;
        gallery->lamp->setState(static_cast<int>(random() % 2));
        gallery->keyboard->setKeyLit(36 + static_cast<int>(random() % 61), random() % 2 == 0);
        break;
      case 6:  // time passes: spring-back, hover, lamps
        bench.advance(static_cast<int>(random() % 300));
        bench.render();
        break;
      default:
        if (random() % 20 == 0) {  // the panel is rebuilt while changes go on
          page->deleteChildren();
          gallery = std::make_unique<Gallery>(bench);
          gallery->build(page);
        }
        bench.render();
        break;
    }
  }
  while (automated.load() < 1000) std::this_thread::yield();
  stop = true;
  automation.join();
  bench.render();
  bench.render();
  EXPECT_TRUE(bench.root->isClean());
  for (int id : ids) {
    const float v = bench.plugin.value(id);
    EXPECT_TRUE(v >= 0.0f && v <= 7.0f) << id << " " << v;  // choices carry item values
  }
  EXPECT_EQ(aimedAt, kinds);
  std::printf("%d gestures on %zu widget kinds, %ld automated changes\n", gesture, kinds.size(), automated.load());
  page->deleteChildren();
}

}  // namespace
