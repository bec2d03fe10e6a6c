// MIDI learn from the editor: the learn button and the configuration menu
// on the tool bar, the learn window that a click on a knob opens in learn
// mode, its panel's codes for controllers and NRPNs, a controller learnt
// from MIDI, removing an assignment, and the window's single owner.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/learn/AMidiLearnPanel.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "editor/toolbar/LumoBrakVBar.h"
#include "platform/gui/COptionMenu.h"
#include "tests/editor/support/EditorFixture.h"
#include "tests/support/MidiEventList.h"
#include "widgets/ADisplay.h"
#include "widgets/ASlider.h"

namespace lumo::editor::test {
namespace {

constexpr int kCutoff = 26;
// The cutoff knob, 42 x 41, in main-panel coordinates.
constexpr int kCutoffX = 647 + 21;
constexpr int kCutoffY = 205 + 20;

class LearnWindowTest : public EditorTest {
 protected:
  LumoBrakVInterface* instrument() const { return edit->instrumentInterface(); }
  AMidiLearnWindow* window() const { return instrument()->learnWindow(); }
  AMidiLearnPanel* panel() const { return window() != nullptr ? window()->panel() : nullptr; }
  IControlManager& maps() { return plugin->controlMaps(); }

  // A click in editor coordinates (the tool bar lies at the top).
  void clickFrame(int x, int y) {
    CPoint p(x, y);
    edit->getFrame()->onMouseDown(p, kLButton);
    edit->getFrame()->onMouseUp(p, kLButton);
  }
  void clickLearnButton() { clickFrame(944, 12); }
  void chooseConfigurationEntry(const std::string& entry) {
    script.chooseMenuEntry({entry});
    clickFrame(967, 12);
  }
  // A click in the middle of a widget of the learn window.
  void clickWidget(AComponent* widget) {
    ASSERT_NE(widget, nullptr);
    clickFrame(widget->getAbsoluteX(true) + widget->getWidth() / 2, widget->getAbsoluteY(true) + widget->getHeight() / 2);
  }
  void chooseIn(AChoice* choice, const std::string& label) {
    script.chooseMenuEntry({label});
    clickWidget(choice);
    idle();
  }
  void openOnCutoff() {
    clickLearnButton();
    ASSERT_TRUE(maps().isLearnModeOn());
    click(kCutoffX, kCutoffY);
    ASSERT_NE(window(), nullptr);
  }
  void sendController(int number, int value) {
    lumo::testing::MidiEventList events;
    events.add(0, 0xB0, static_cast<unsigned char>(number), static_cast<unsigned char>(value));
    plugin->processEvents(events.get());
  }
};

TEST_F(LearnWindowTest, WithLearnModeOffAClickOnAKnobEditsItAndOpensNoWindow) {
  openEditor();
  const float before = plugin->getParameter(kCutoff);
  drag(kCutoffX, kCutoffY, kCutoffX, kCutoffY - 20);
  EXPECT_NE(plugin->getParameter(kCutoff), before);
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(mainPanel()->getPopup(), nullptr);
}

TEST_F(LearnWindowTest, ALearnClickOpensTheWindowBesideTheKnobAndAControllerFromMidiIsShown) {
  openEditor();
  const float before = plugin->getParameter(kCutoff);
  openOnCutoff();
  EXPECT_EQ(edit->toolBar()->control(99000)->getValue(), 1.0f);
  EXPECT_EQ(plugin->getParameter(kCutoff), before) << "the learn click edits nothing";
  EXPECT_EQ(mainPanel()->getPopup(), window());
  EXPECT_FALSE(window()->isTransient());
  EXPECT_EQ(window()->getWidth(), 280);
  EXPECT_EQ(window()->getHeight(), 114);
  EXPECT_EQ(maps().editedParameter(), kCutoff);
  EXPECT_EQ(panel()->parameter(), kCutoff);
  EXPECT_EQ(panel()->statusDisplay()->getText(), "UNASSIGNED");
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "No control") << "unassigned names no controller";

  sendController(74, 100);
  idle();  // the editor applies what the audio side learnt
  idle();  // the panel reads it back
  EXPECT_EQ(maps().controllerForParameter(kCutoff), 74);
  EXPECT_EQ(panel()->status(), AMidiLearnPanel::kAssigned);
  EXPECT_EQ(panel()->statusDisplay()->getText(), "ASSIGNED");
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "Control #74");
  EXPECT_TRUE(panel()->controllerChoice()->isVisible());
  EXPECT_FALSE(panel()->msbChoice()->isVisible());
  // For a person to look at: the window beside the knob.
  const juce::Image& picture = render();
  const juce::File png = juce::File::getCurrentWorkingDirectory().getChildFile("learn-window.png");
  png.deleteFile();
  juce::FileOutputStream out(png);
  ASSERT_TRUE(out.openedOk());
  juce::PNGImageFormat().writeImageToStream(picture, out);
}

TEST_F(LearnWindowTest, ThePanelsChoicesAndNrpnBoxGiveTheirCodes) {
  openEditor();
  openOnCutoff();
  struct Step {
    const char* what;
    std::function<void()> act;
    int type;
    int code;
    const char* shown;  // the visible choice's label, or "MSB / LSB"
  };
  const Step steps[] = {
      {"the last controller", [&] { chooseIn(panel()->controllerChoice(), "Control #119"); }, 1, 119, "Control #119"},
      {"controller 5", [&] { chooseIn(panel()->controllerChoice(), "Control #5"); }, 1, 5, "Control #5"},
      {"NRPN box on", [&] { clickWidget(panel()->nrpnBox()); idle(); }, 2, 5, "MSB #0 / LSB #0"},
      {"LSB 3", [&] { chooseIn(panel()->lsbChoice(), "LSB #3"); }, 2, 131, "MSB #0 / LSB #3"},
      {"MSB 2", [&] { chooseIn(panel()->msbChoice(), "MSB #2"); }, 2, 128 + 2 * 128 + 3, "MSB #2 / LSB #3"},
      {"LSB 5", [&] { chooseIn(panel()->lsbChoice(), "LSB #5"); }, 2, 389, "MSB #2 / LSB #5"},
      {"NRPN box off", [&] { clickWidget(panel()->nrpnBox()); idle(); }, 1, 389, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(maps().controllerTypeForParameter(kCutoff), step.type);
    EXPECT_EQ(maps().controllerForParameter(kCutoff), step.code);
    EXPECT_EQ(panel()->type(), step.type);
    EXPECT_EQ(panel()->code(), step.code);
    EXPECT_EQ(panel()->statusDisplay()->getText(), "ASSIGNED");
    EXPECT_EQ(panel()->nrpnBox()->getState(), step.type == 2 ? 1 : 0);
    EXPECT_EQ(panel()->controllerChoice()->isVisible(), step.type == 1);
    EXPECT_EQ(panel()->lsbChoice()->isVisible(), step.type == 2);
    if (step.shown == nullptr) continue;
    const std::string shown = step.type == 1 ? panel()->controllerChoice()->getSelectedLabel()
                                             : panel()->msbChoice()->getSelectedLabel() + " / " +
                                                   panel()->lsbChoice()->getSelectedLabel();
    EXPECT_EQ(shown, step.shown);
  }
  // No controller entry beyond 119.
  EXPECT_EQ(panel()->controllerChoice()->getMenu()->getNbEntries(), 120);
  // A stored code above the highest NRPN is shown as the highest.
  maps().assignControl(2, 20000, kCutoff);
  idle();
  EXPECT_EQ(panel()->code(), AMidiLearnPanel::kHighestCode);
  EXPECT_EQ(panel()->msbChoice()->getSelectedLabel(), "MSB #127");
  EXPECT_EQ(panel()->lsbChoice()->getSelectedLabel(), "LSB #127");
}

TEST_F(LearnWindowTest, RemovingShowsUnassignedAtOnceAndTheNextControllerAssignsAgain) {
  openEditor();
  openOnCutoff();
  chooseIn(panel()->controllerChoice(), "Control #20");
  ASSERT_EQ(maps().controllerForParameter(kCutoff), 20);
  // The max slider sets the assignment's maximum (128 pixels for the whole range).
  ASlider* slider = panel()->maxSlider();
  const int x = slider->getAbsoluteX(true) + 11, y = slider->getAbsoluteY(true) + 5 - kPanelTop;
  drag(x, y, x, y + 32);
  idle();
  EXPECT_NEAR(maps().getAssignmentMax(1, 20, kCutoff), 0.75f, 0.01f);
  EXPECT_NEAR(panel()->maximum(), 0.75f, 0.01f);
  EXPECT_NEAR(panel()->minimum(), 0.0f, 0.01f);
  clickWidget(panel()->removeButton());
  EXPECT_EQ(panel()->statusDisplay()->getText(), "UNASSIGNED");
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "No control");
  EXPECT_EQ(maps().controllerForParameter(kCutoff), -1);
  idle();
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "No control") << "also once the idle reads it back";
  sendController(21, 90);
  idle();
  idle();
  EXPECT_EQ(maps().controllerForParameter(kCutoff), 21);
  EXPECT_EQ(panel()->statusDisplay()->getText(), "ASSIGNED");
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "Control #21");
  // An NRPN removed: neither half names a number; choosing one half assigns again.
  clickWidget(panel()->nrpnBox());
  idle();
  chooseIn(panel()->lsbChoice(), "LSB #3");
  clickWidget(panel()->removeButton());
  idle();
  EXPECT_EQ(panel()->msbChoice()->getSelectedLabel() + " / " + panel()->lsbChoice()->getSelectedLabel(),
            "No MSB / No LSB");
  chooseIn(panel()->msbChoice(), "MSB #1");
  EXPECT_EQ(maps().controllerForParameter(kCutoff), 128 + 128);
  EXPECT_EQ(panel()->statusDisplay()->getText(), "ASSIGNED");
  EXPECT_EQ(panel()->msbChoice()->getSelectedLabel() + " / " + panel()->lsbChoice()->getSelectedLabel(),
            "MSB #1 / LSB #0");
}

// An assignment or a removal the control folder refuses (its lock file
// cannot be locked, so nothing can be stored) is told in a box with the
// reason, and the panel shows the assignment that holds.
TEST_F(LearnWindowTest, AnAssignmentOrRemovalThatCannotBeStoredIsToldAndThePanelShowsWhatHolds) {
  openEditor();
  openOnCutoff();
  chooseIn(panel()->controllerChoice(), "Control #20");
  ASSERT_EQ(maps().controllerForParameter(kCutoff), 20);
  const juce::File lockFile = data.file("control").getChildFile("configurations.lock");
  ASSERT_TRUE(lockFile.deleteFile());
  ASSERT_TRUE(lockFile.createDirectory());
  const auto toldOnce = [&] {
    ASSERT_EQ(script.boxesShown().size(), 1u) << "a refused change said nothing";
    EXPECT_EQ(script.boxesShown()[0].title, "Error");
    EXPECT_NE(script.boxesShown()[0].message.find("configurations.lock\" cannot be locked"), std::string::npos)
        << script.boxesShown()[0].message;
  };
  script.forget();
  chooseIn(panel()->controllerChoice(), "Control #30");
  toldOnce();
  EXPECT_EQ(maps().controllerForParameter(kCutoff), 20);
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "Control #20");

  script.forget();
  clickWidget(panel()->removeButton());
  toldOnce();
  EXPECT_EQ(maps().controllerForParameter(kCutoff), 20);
  EXPECT_EQ(panel()->statusDisplay()->getText(), "ASSIGNED");
  EXPECT_EQ(panel()->controllerChoice()->getSelectedLabel(), "Control #20");
}

TEST_F(LearnWindowTest, OneWindowAtATimeAndEachClosedWindowIsFreed) {
  openEditor();
  openOnCutoff();
  EXPECT_EQ(gui()->receptorCount(LumoBrakVInterface::kLearnMinimumId), 1);
  // Another knob replaces the window; the first is freed with its sliders.
  click(kCutoffX, kCutoffY);
  click(kCutoffX, kCutoffY);
  EXPECT_NE(window(), nullptr);
  EXPECT_EQ(gui()->receptorCount(LumoBrakVInterface::kLearnMinimumId), 1);
  // The close box: the window goes, learning stays on without a parameter.
  clickWidget(window()->closeButton());
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(mainPanel()->getPopup(), nullptr);
  EXPECT_TRUE(maps().isLearnModeOn());
  EXPECT_EQ(maps().editedParameter(), -1);
  render();
  // The learn button switches learning off and closes an open window.
  click(kCutoffX, kCutoffY);
  ASSERT_NE(window(), nullptr);
  clickLearnButton();
  EXPECT_FALSE(maps().isLearnModeOn());
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(edit->toolBar()->control(99000)->getValue(), 0.0f);
  EXPECT_EQ(gui()->receptorCount(LumoBrakVInterface::kLearnMinimumId), 1) << "the closed one waits for the next";
  // Closing the editor with a window open frees it before the tree goes.
  clickLearnButton();
  click(kCutoffX, kCutoffY);
  ASSERT_NE(window(), nullptr);
  edit->close();
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(gui()->receptorCount(LumoBrakVInterface::kLearnMinimumId), 0);
  EXPECT_EQ(gui()->receptorCount(LumoBrakVInterface::kLearnMaximumId), 0);
}

TEST_F(LearnWindowTest, TheConfigurationMenuCreatesCopiesChoosesAndDeletes) {
  openEditor();
  const auto shownEntries = [this] {
    script.forget();
    script.dismissMenu();
    clickFrame(967, 12);
    return script.menusShown().back().entries;
  };
  ASSERT_EQ(maps().configurationNames(), std::vector<std::string>{"Default"});
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config", "-",
                                                      "[x] Default"}));
  // Deleting the only configuration is refused.
  script.forget();
  chooseConfigurationEntry("Delete Current Config");
  ASSERT_EQ(script.boxesShown().size(), 1u);
  EXPECT_EQ(script.boxesShown()[0].title, "Cannot remove the last configuration");
  EXPECT_EQ(script.boxesShown()[0].message, "There must be one configuration at least");
  // A new one under a name becomes the current one.
  script.answerTextBox("Live");
  chooseConfigurationEntry("New Config");
  EXPECT_EQ(maps().currentConfigurationName(), "Live");
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config", "-",
                                                      "Default", "[x] Live"}));
  // Copying under a taken name: the error box, nothing changes.
  script.forget();
  script.answerTextBox("Default");
  chooseConfigurationEntry("Save Config As");
  ASSERT_EQ(script.boxesShown().size(), 2u);
  EXPECT_EQ(script.boxesShown()[0].title, "New configuration name");
  EXPECT_EQ(script.boxesShown()[1].title, "Error");
  EXPECT_EQ(script.boxesShown()[1].message, "could not add configuration, already exists");
  EXPECT_EQ(maps().configurationCount(), 2);
  // A cancelled name drops the action.
  script.answerTextBox(std::nullopt);
  chooseConfigurationEntry("New Config");
  EXPECT_EQ(maps().configurationCount(), 2);
  // Choosing a configuration switches learning off.
  clickLearnButton();
  ASSERT_TRUE(maps().isLearnModeOn());
  chooseConfigurationEntry("Default");
  EXPECT_EQ(maps().currentConfigurationName(), "Default");
  EXPECT_FALSE(maps().isLearnModeOn());
  // Deleting with two asks first; "Yes" deletes the current one.
  chooseConfigurationEntry("Live");
  script.forget();
  script.answerQuestion(true);
  chooseConfigurationEntry("Delete Current Config");
  ASSERT_EQ(script.boxesShown().size(), 1u);
  EXPECT_EQ(script.boxesShown()[0].title, "Remove Live?");
  EXPECT_EQ(script.boxesShown()[0].message, "Are you sure you want to remove Live?");
  EXPECT_EQ(maps().configurationNames(), std::vector<std::string>{"Default"});
}

}  // namespace
}  // namespace lumo::editor::test
