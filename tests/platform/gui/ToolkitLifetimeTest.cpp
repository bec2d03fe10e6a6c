// The toolkit's life in a real X11 window of a private Xvfb display: the
// last window's close shuts it down, but not while a box of ours is still
// up nor from inside its own message loop; idle calls after the shutdown
// bring nothing back; a restart makes a window that draws again, with no X
// error.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>

#include "platform/gui/CFrame.h"
#include "platform/gui/MessagePump.h"
#include "platform/juce/GuiToolkit.h"
#include "presets/UserDialogs.h"
#include "tests/platform/gui/ProbeView.h"
#include "tests/support/TestDisplay.h"

using lumo::gui::test::ProbeView;
using lumo::testing::TestDisplay;

namespace toolkit_lifetime {
namespace {

constexpr CColor kPanel(40, 90, 160);
constexpr CColor kKnob(230, 120, 20);

std::uint32_t rgb(const CColor& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

// The message pump as an editor idle runs it, for the given time.
void pumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    lumo::gui::pumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class ToolkitLifetime : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.running()) << display.error(); }
  void TearDown() override {
    lumo::platform::shutdownGuiToolkit();
    if (host != 0) display.destroyWindow(host);
  }
  // An editor's window in the host's: opened, drawn, checked on the screen.
  CFrame* openFrame() {
    lumo::platform::ensureGuiToolkitStarted();
    if (host == 0) host = display.createWindow(320, 200);
    auto* frame = new CFrame(CRect(0, 0, 300, 180), reinterpret_cast<void*>(host), nullptr);
    frame->setBackgroundColor(kPanel);
    frame->addView(new ProbeView(CRect(100, 50, 140, 90), kKnob));
    for (int i = 0; i < 100 && display.pixelAt(host, 120, 70) != rgb(kKnob); ++i) {
      frame->idle();
      pumpFor(20);
    }
    EXPECT_EQ(display.pixelAt(host, 10, 10), rgb(kPanel));
    EXPECT_EQ(display.pixelAt(host, 120, 70), rgb(kKnob));
    return frame;
  }
  void closeFrame(CFrame* frame) {
    frame->forget();
    pumpFor(50);
    EXPECT_EQ(display.childCount(host), 0);
  }

  TestDisplay display;
  unsigned long host = 0;
};

TEST_F(ToolkitLifetime, TheLastCloseShutsItDownAndTheNextOpeningDrawsAgain) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CFrame* frame = openFrame();
    closeFrame(frame);
    lumo::platform::releaseGuiToolkit();
    EXPECT_FALSE(lumo::platform::isGuiToolkitStarted());
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    pumpFor(50);  // a host idling the closed editor
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
  }
}

// A warning box (modal, shown without a loop of its own) and the Sound MAP
// window outlive the editor that opened them: the toolkit stays while either
// is up, and goes at the first pump after the last one went.
TEST_F(ToolkitLifetime, AWindowOfOursStillUpKeepsItUntilItGoes) {
  enum class Left { WarningBox, PlainWindow };
  for (Left left : {Left::WarningBox, Left::PlainWindow}) {
    SCOPED_TRACE(left == Left::WarningBox ? "a warning box" : "a window");
    CFrame* frame = openFrame();
    std::unique_ptr<juce::Component> window;
    if (left == Left::WarningBox) {
      juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Import failed", "text");
    } else {
      window = std::make_unique<juce::Component>("map");
      window->setBounds(0, 0, 100, 80);
      window->addToDesktop(0);
      window->setVisible(true);
    }
    pumpFor(100);
    closeFrame(frame);
    lumo::platform::releaseGuiToolkit();
    pumpFor(100);
    EXPECT_TRUE(lumo::platform::isGuiToolkitStarted()) << "gone under the user's eyes";
    EXPECT_TRUE(lumo::platform::isGuiToolkitReleasePending());

    if (left == Left::WarningBox) {
      auto* box = juce::ModalComponentManager::getInstance()->getModalComponent(0);
      ASSERT_NE(box, nullptr);
      box->exitModalState(0);
    } else {
      window.reset();
    }
    pumpFor(100);
    EXPECT_FALSE(lumo::platform::isGuiToolkitStarted()) << "kept after its last window went";
  }
  // And it starts again as before.
  closeFrame(openFrame());
}

// A warning posted while the toolkit runs, whose message its shutdown drops,
// and one posted while it is down both show at the next start.
TEST_F(ToolkitLifetime, WarningsItsShutdownDroppedOrPostedWhileDownShowAtTheNextStart) {
  auto shownBoxes = [] {
    juce::StringArray titles;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
      if (auto* box = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)); box && box->isVisible())
        titles.add(box->getName());
    }
    titles.sort(false);
    return titles.joinIntoString(",");
  };
  auto& dialogs = lumo::presets::userDialogs();
  CFrame* frame = openFrame();
  dialogs.postWarning("Dropped", "posted while it ran");
  closeFrame(frame);  // pumps: its box shows and keeps the toolkit
  juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
  pumpFor(50);
  dialogs.postWarning("Dropped", "posted just before the last close");
  lumo::platform::releaseGuiToolkit();
  ASSERT_FALSE(lumo::platform::isGuiToolkitStarted());
  dialogs.postWarning("Later", "posted while it was down");

  frame = openFrame();
  dialogs.showWaitingWarnings();  // as the editor's start hook does
  pumpFor(100);
  EXPECT_EQ(shownBoxes(), "Dropped,Later");
  juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
  closeFrame(frame);
}

// A close asked for from inside the toolkit's own loop (a host that closes
// the editor from a call the editor made) waits for the loop to return.
TEST_F(ToolkitLifetime, ACloseFromInsideItsLoopShutsItDownWhenTheLoopReturns) {
  CFrame* frame = openFrame();
  bool startedInside = false;
  juce::MessageManager::callAsync([&] {
    frame->forget();
    lumo::platform::releaseGuiToolkit();
    startedInside = lumo::platform::isGuiToolkitStarted();
  });
  lumo::gui::pumpMessages();
  EXPECT_TRUE(startedInside) << "shut down beneath its own loop";
  EXPECT_FALSE(lumo::platform::isGuiToolkitStarted());
}

// The hooks of other layers run around its life, in order.
TEST_F(ToolkitLifetime, ItsHooksRunAfterTheStartAndAroundTheShutdown) {
  static std::string calls;
  calls.clear();
  lumo::platform::setGuiToolkitHooks([] { calls += "started "; }, [] { calls += "stopping "; },
                                     [] { calls += juce::MessageManager::getInstanceWithoutCreating() ? "?" : "stopped"; });
  closeFrame(openFrame());
  lumo::platform::releaseGuiToolkit();
  lumo::platform::setGuiToolkitHooks(nullptr, nullptr, nullptr);
  EXPECT_EQ(calls, "started stopping stopped");
}

}  // namespace
}  // namespace toolkit_lifetime
