// The editor shell on the real plug-in, headless: the library's refresh
// cadence, what a close keeps and what it rebuilds, calls while closed, and
// opening and closing while other threads automate parameters and play
// notes (run under the sanitizers as well).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "editor/LibrarySyncCountdown.h"
#include "editor/artwork/FrameCode.h"
#include "editor/panels/LumoBrakVClosedControlPanel.h"
#include "tests/editor/support/EditorFixture.h"
#include "widgets/AKnob.h"

namespace lumo::editor::test {
namespace {

// tick is true at call 2 and then every 42nd call after it: 2, 44, 86 and 128.
TEST(LibrarySyncCountdown, SynchronisesAtTheSecondIdleThenEvery42nd) {
  LibrarySyncCountdown countdown;
  std::vector<int> synced;
  for (int call = 1; call <= 130; ++call) {
    if (countdown.tick()) synced.push_back(call);
  }
  EXPECT_EQ(synced, (std::vector<int>{2, 44, 86, 128}));
}

class EditorShellTest : public EditorTest {};

TEST_F(EditorShellTest, CallsBeforeTheFirstOpenAndAfterACloseChangeNothingAndTheCountdownRunsOn) {
  // Before the first open, known, unknown and learn-state ids, notes and notices must all be
  // accepted without building an interface.
  edit->setParameter(26, 0.5f);
  edit->setParameter(99999, 0.5f);
  edit->setParameter(LumoBrakVEdit::kLearnStateBase + 26, 1.0f);
  edit->noteOn(60);
  edit->presetChanged();
  edit->skinChanged();
  edit->closeSoundMap();
  EXPECT_EQ(edit->guiInterface(), nullptr);
  openEditor();
  idle();
  idle();
  // Two idles after the open, the countdown has fired and restarted.
  EXPECT_EQ(edit->librarySync().count(), LibrarySyncCountdown::kRestart) << "synchronised at the second idle";
  edit->close();
  // A parameter change and a skin change while closed must not move the count.
  edit->setParameter(26, 0.7f);
  edit->skinChanged();
  openEditor();
  idle();
  // One more idle after reopening moves the count down by exactly one from kRestart.
  EXPECT_EQ(edit->librarySync().count(), LibrarySyncCountdown::kRestart - 1) << "the count survives close and open";
}

TEST_F(EditorShellTest, ACloseFreesTheWidgetsButKeepsBothInterfacesAndTheNextOpenBuildsNewPanels) {
  openEditor();
  LumoBrakVInterface* instrument = edit->instrumentInterface();
  LumoBrakVGuiInterface* gui = edit->guiInterface();
  ASSERT_NE(instrument, nullptr);
  ASSERT_NE(gui, nullptr);
  // While open, the panels' widgets are registered as receptors.
  EXPECT_GT(gui->receptorCount(), 40);
  EXPECT_EQ(gui->getMainPanel(), edit->mainPanel());
  edit->close();
  EXPECT_EQ(edit->widgetFrame(), nullptr);
  EXPECT_EQ(edit->mainPanel(), nullptr);
  EXPECT_EQ(edit->getFrame(), nullptr);
  EXPECT_EQ(gui->receptorCount(), 0) << "every widget left the registry";
  EXPECT_EQ(gui->getMainPanel(), nullptr);
  // Both interfaces outlive the close and are reused by the next open.
  EXPECT_EQ(edit->guiInterface(), gui);
  EXPECT_EQ(edit->instrumentInterface(), instrument);
  // Changes while closed reach the new panels.
  plugin->setParameter(26, 1.0f);
  openEditor();
  ASSERT_NE(edit->mainPanel(), nullptr);
  EXPECT_EQ(edit->guiInterface(), gui);
  AKnob* cutoff = nullptr;
  for (AKnob* knob : edit->mainPanel()->closedPanel()->knobs()) {
    if (knob->getPrimaryParameter() == 26) cutoff = knob;
  }
  ASSERT_NE(cutoff, nullptr);
  // The knob shows frame 63 for value 1.
  EXPECT_EQ(cutoff->getFrameIndex(), 63);
}

TEST_F(EditorShellTest, HostAutomationFromAnotherThreadMovesTheKnobAtTheNextIdle) {
  openEditor();
  render();
  std::thread host([&] { plugin->setParameter(26, 0.0f); });
  host.join();
  const juce::Image& picture = render();
  // Reads the frame number drawn into the cutoff knob's area, shifted down by kPanelTop into
  // picture coordinates.
  const auto code = artwork::readFrameCode(picture, juce::Rectangle<int>(647, 205 + kPanelTop, 42, 41));
  ASSERT_TRUE(code.has_value());
  // Value 0 from the host thread shows frame 0 at the next render.
  EXPECT_EQ(code->frame, 0);
}

TEST_F(EditorShellTest, OpensAndClosesAgainAndAgainWhileOtherThreadsAutomateAndPlay) {
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    int i = 0;
    while (!stop) {
      // The host automates ids 0..47 with values stepping through 0..1 in 96ths.
      const int id = i % 48;
      plugin->setParameter(id, static_cast<float>(i % 97) / 96.0f);  // the host automates
      // Internal parameters, without the preset position (which loads presets).
      plugin->setParameter(123 + i % 61, static_cast<float>(i % 13) / 12.0f);
      ++i;
    }
  });
  std::thread notes([&] {
    int i = 0;
    while (!stop) {
      edit->noteOn(41 + i % 44);
      edit->noteOff(41 + (i + 7) % 44);
      edit->presetChanged();
      ++i;
    }
  });
  for (int round = 0; round < 25; ++round) {
    openEditor();
    for (int k = 0; k < 3; ++k) idle();
    // Drags the cutoff knob upward by 30 pixels while the other threads run.
    drag(647 + 21, 205 + 20, 647 + 21, 205 - 10);
    // Every fifth round also renders a picture.
    if (round % 5 == 0) render();
    edit->close();
    // This idle comes after the close.
    idle();  // a host may idle a closed editor
  }
  stop = true;
  automation.join();
  notes.join();
  // After the last close, no widget is left registered, despite the other threads running
  // throughout.
  EXPECT_EQ(edit->guiInterface()->receptorCount(), 0);
}

}  // namespace
}  // namespace lumo::editor::test
