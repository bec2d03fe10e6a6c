// A frame inside a real X11 window of a private Xvfb display: it opens as a
// child of the host's window, shows its picture there, follows a redraw,
// closes without a trace and opens again.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>

#include "platform/gui/CFrame.h"
#include "platform/gui/MessagePump.h"
#include "platform/juce/GuiToolkit.h"
#include "tests/platform/gui/ProbeView.h"
#include "tests/support/TestDisplay.h"

using lumo::testing::TestDisplay;
using lumo::gui::test::ProbeView;

namespace {

constexpr CColor kPanel(40, 90, 160);
constexpr CColor kKnob(230, 120, 20);
constexpr CColor kLit(20, 200, 60);

std::uint32_t rgb(const CColor& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

// Runs the frame the way an editor idle does, for the given time.
void idleFor(CFrame* frame, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    if (frame != nullptr) frame->idle();
    lumo::gui::pumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(EmbeddedFrame, OpensInTheHostWindowShowsItsPictureClosesAndOpensAgain) {
  TestDisplay display;
  ASSERT_TRUE(display.running()) << display.error();
  // Started as the plug-in starts it (its window-manager atoms first).
  lumo::platform::ensureGuiToolkitStarted();
  const unsigned long host = display.createWindow(320, 200);

  for (int round = 0; round < 2; ++round) {
    auto* frame = new CFrame(CRect(0, 0, 300, 180), reinterpret_cast<void*>(host), nullptr);
    ASSERT_TRUE(frame->isEmbedded());
    frame->setBackgroundColor(kPanel);
    auto* knob = new ProbeView(CRect(100, 50, 140, 90), kKnob);
    frame->addView(knob);
    idleFor(frame, 500);
    EXPECT_EQ(display.childCount(host), 1) << "round " << round;
    EXPECT_EQ(display.pixelAt(host, 10, 10), rgb(kPanel)) << "round " << round;
    EXPECT_EQ(display.pixelAt(host, 120, 70), rgb(kKnob)) << "round " << round;

    frame->removeView(knob);
    frame->addView(new ProbeView(CRect(100, 50, 140, 90), kLit));
    idleFor(frame, 300);
    EXPECT_EQ(display.pixelAt(host, 120, 70), rgb(kLit)) << "round " << round;
    // The views drew into the window's picture: the frame keeps none, and
    // draws one only when asked for it.
    EXPECT_TRUE(frame->picture().isNull()) << "round " << round;
    EXPECT_EQ(static_cast<std::uint32_t>(frame->render().getPixelAt(120, 70).getARGB()) & 0xFFFFFFu, rgb(kLit));

    frame->forget();
    idleFor(nullptr, 100);
    EXPECT_EQ(display.childCount(host), 0) << "round " << round;
  }
  display.destroyWindow(host);
  lumo::platform::shutdownGuiToolkit();
}

}  // namespace
