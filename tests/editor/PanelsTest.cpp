// The editor's panels opened headless on the real plug-in: every control of
// the closed page and the keyboard panel at its table place and bound to its
// parameter, the closed page's picture showing each parameter's frame (for
// the default sound and a sound loaded from a chunk), a cutoff drag, the
// page flip's timing and pictures, the overload lamp, lit keys and the
// about zone.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "editor/artwork/Artwork.h"
#include "editor/artwork/FrameCode.h"
#include "editor/panels/LumoBrakVClosedControlPanel.h"
#include "editor/panels/LumoBrakVKeyboardPanel.h"
#include "editor/panels/LumoBrakVOpenControlPanel.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ResourceIds.h"
#include "platform/gui/CBitmap.h"
#include "tests/editor/support/EditorFixture.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AHitZone.h"
#include "widgets/BitmapCache.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ALumoBrakKeyboard.h"
#include "widgets/ASwitch.h"
#include "widgets/ControlGeometry.h"

namespace lumo::editor::test {
namespace {

using tables::Placement;
using tables::Widget;

// The size a row's control takes: its bounds, else its look's frame.
juce::Rectangle<int> sizeOf(const Placement& row) {
  if (row.width > 0) return {row.x, row.y, row.width, row.height};
  if (row.widget == Widget::Knob || row.widget == Widget::DoubleKnob) {
    const auto& look = tables::kKnobLooks[static_cast<std::size_t>(row.look)];
    return {row.x, row.y, look.frameWidth, look.frameHeight};
  }
  const auto& look = tables::kSwitchLooks[static_cast<std::size_t>(row.look)];
  return {row.x, row.y, look.frameWidth, look.frameHeight};
}

// Checks that `children` are the rows' controls, in table order, at their
// places and bound to their parameters.
void expectControlsOfTable(const std::vector<AComponent*>& children, const Placement* rows, std::size_t count,
                           int panelTop) {
  ASSERT_EQ(children.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const Placement& row = rows[i];
    AComponent* c = children[i];
    SCOPED_TRACE("row " + std::to_string(i) + " at " + std::to_string(row.x) + "," + std::to_string(row.y));
    const auto expected = sizeOf(row);
    EXPECT_EQ(c->getX(), expected.getX());
    EXPECT_EQ(c->getY(), expected.getY());
    EXPECT_EQ(c->getWidth(), expected.getWidth());
    EXPECT_EQ(c->getHeight(), expected.getHeight());
    switch (row.widget) {
      case Widget::Knob: {
        auto* knob = dynamic_cast<AKnob*>(c);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(dynamic_cast<ADoubleKnob*>(c), nullptr);
        EXPECT_EQ(knob->getPrimaryParameter(), row.parameter);
        EXPECT_EQ(knob->getSecondaryParameter(), -1);
        break;
      }
      case Widget::DoubleKnob: {
        auto* knob = dynamic_cast<ADoubleKnob*>(c);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getPrimaryParameter(), row.parameter);
        EXPECT_EQ(knob->getFineParameter(), row.second);
        break;
      }
      case Widget::Switch: {
        auto* sw = dynamic_cast<ASwitch*>(c);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->getParameter(), row.parameter);
        break;
      }
      case Widget::Lamp: EXPECT_NE(dynamic_cast<ALamp*>(c), nullptr); break;
      case Widget::PageFlip: EXPECT_NE(dynamic_cast<AButton*>(c), nullptr); break;
      case Widget::Keyboard: EXPECT_NE(dynamic_cast<ALumoBrakKeyboard*>(c), nullptr); break;
      case Widget::HitZone: EXPECT_NE(dynamic_cast<AHitZone*>(c), nullptr); break;
      default: ADD_FAILURE() << "unexpected row kind";
    }
  }
}

class PanelsTest : public EditorTest {
 protected:
  // The frame code a closed-page row shows in the rendered editor.
  std::optional<artwork::FrameCode> codeOf(const juce::Image& picture, const Placement& row) {
    const auto area = sizeOf(row).translated(0, kPanelTop);
    return artwork::readFrameCode(picture, area);
  }

  // Every control of the closed page shows the frame of its parameter's value.
  void expectClosedPageShowsValues(const juce::Image& picture) {
    int checked = 0;
    for (const Placement& row : tables::kClosedPanel) {
      if (row.widget == Widget::PageFlip) continue;
      SCOPED_TRACE("control at " + std::to_string(row.x) + "," + std::to_string(row.y));
      int resource = 0;
      int frame = 0;
      if (row.widget == Widget::Switch || row.widget == Widget::Lamp) {
        const auto& look = tables::kSwitchLooks[static_cast<std::size_t>(row.look)];
        const int position =
            row.widget == Widget::Lamp ? 0 : controls::frameForValue(look.positions, plugin->getParameter(row.parameter));
        resource = look.strip;
        frame = look.reversed ? look.positions - position - 1 : position;
      } else {
        const auto& look = tables::kKnobLooks[static_cast<std::size_t>(row.look)];
        resource = look.strip;
        frame = row.widget == Widget::Knob
                    ? controls::frameForValue(look.frames, plugin->getParameter(row.parameter))
                    : controls::doubleKnobFrame(look.frames, plugin->getParameter(row.parameter),
                                                plugin->getParameter(row.second));
      }
      const auto code = codeOf(picture, row);
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->resourceId, resource);
      EXPECT_EQ(code->frame, frame) << "parameter " << row.parameter << " = " << plugin->getParameter(row.parameter);
      ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(tables::kClosedPanel.size()) - 1);
  }
};

TEST_F(PanelsTest, EveryControlOfTheClosedPageAndTheKeyboardPanelStandsAtItsPlaceBoundToItsParameter) {
  openEditor();
  LumoBrakVpanel* main = mainPanel();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->getPage(), 0);
  EXPECT_EQ(main->children().front(), main->closedPanel()) << "the closed page is shown";
  expectControlsOfTable(main->closedPanel()->children(), tables::kClosedPanel.data(), tables::kClosedPanel.size(), 0);
  EXPECT_EQ(main->keyboardPanel()->getY(), tables::kKeyboardPanelTop);
  expectControlsOfTable(main->keyboardPanel()->children(), tables::kKeyboardPanel.data(),
                        tables::kKeyboardPanel.size(), tables::kKeyboardPanelTop);
  // Only the pitch wheel springs back.
  const auto& wheels = main->keyboardPanel()->knobs();
  EXPECT_FALSE(wheels[0]->isSpringingBack());
  drag(65 + 14, tables::kKeyboardPanelTop + 149 + 40, 65 + 14, tables::kKeyboardPanelTop + 149 + 10);
  EXPECT_TRUE(wheels[1]->isSpringingBack()) << "the pitch wheel returns to the middle";
}

TEST_F(PanelsTest, TheClosedPageShowsEachParametersFrameForTheDefaultSoundAndForASoundFromAChunk) {
  openEditor();
  const juce::Image first = render().createCopy();
  expectClosedPageShowsValues(first);
  writePng(first, "closed-page-default.png");
  // Only the frames shown are read: no knob strip holds more frames than
  // there are knobs showing it (a strip of 64 frames is 330 kB).
  std::map<int, int> knobsOfStrip;
  for (const Placement& row : tables::kClosedPanel) {
    if (row.widget == Widget::Knob || row.widget == Widget::DoubleKnob) ++knobsOfStrip[row.look];
  }
  for (const auto& [look, knobs] : knobsOfStrip) {
    const auto& strip = tables::kKnobLooks[static_cast<std::size_t>(look)];
    EXPECT_LE(BitmapCache::getBitmap(strip.strip)->rowsHeld(), knobs * strip.frameHeight) << strip.strip;
  }

  // A second sound: every parameter of the page moved, given as a chunk.
  auto other = make();
  int n = 0;
  for (const Placement& row : tables::kClosedPanel) {
    for (int id : {row.parameter, row.second}) {
      if (id >= 0) other->setParameter(id, static_cast<float>((n++ * 29 + 11) % 64) / 63.0f);
    }
  }
  void* bytes = nullptr;
  const VstInt32 size = other->getChunk(&bytes, false);
  ASSERT_GT(size, 0);
  std::vector<char> chunk(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size);
  plugin->setChunk(chunk.data(), size, false);
  EXPECT_FLOAT_EQ(plugin->getParameter(26), other->getParameter(26));
  const juce::Image second = render().createCopy();
  expectClosedPageShowsValues(second);
  writePng(second, "closed-page-chunk.png");
  int differing = 0;
  for (const Placement& row : tables::kClosedPanel) {
    if (row.widget == Widget::PageFlip) continue;
    const auto a = codeOf(first, row);
    const auto b = codeOf(second, row);
    if (a && b && a->frame != b->frame) ++differing;
  }
  EXPECT_GT(differing, 30) << "most controls show another frame for the second sound";
}

TEST_F(PanelsTest, ACutoffDragMarksThePresetModifiedOncePerChangeAndPitchBendNeverDoes) {
  openEditor();
  ModifiedMarks marks;
  gui()->setPresetModifListener(&marks);
  plugin->setParameter(26, 0.25f);
  const int before = marks.marked;
  EXPECT_EQ(before, 1);
  lumo::testing::FakeHost::automated.clear();
  // The cutoff knob at (647, 205), 42 x 41: a drag upwards.
  drag(647 + 21, 205 + 20, 647 + 21, 205 - 30);
  int cutoffChanges = 0;
  for (const auto& [index, value] : lumo::testing::FakeHost::automated) cutoffChanges += index == 26;
  EXPECT_GT(cutoffChanges, 0);
  EXPECT_GT(plugin->getParameter(26), 0.25f);
  EXPECT_EQ(marks.marked - before, cutoffChanges) << "each change of the cutoff marks once";
  const int afterDrag = marks.marked;
  for (float v : {0.1f, 0.9f, 0.5f}) plugin->setParameter(12, v);  // the pitch wheel
  plugin->setParameter(240, 0.3f);                                     // an editor-only id
  EXPECT_EQ(marks.marked, afterDrag);
  gui()->setPresetModifListener(nullptr);
}

TEST_F(PanelsTest, ThePageStripFlipsToTheOpenPageOneFrameEvery100MsAndShowsItAtTheEnd) {
  openEditor();
  render();
  LumoBrakVpanel* main = mainPanel();
  click(500, 160);  // the strip (10, 140) 997 x 44
  EXPECT_EQ(plugin->editorServices().getPanelPage(), 1);
  EXPECT_EQ(main->direction(), 1);
  EXPECT_EQ(main->children().size(), 1u) << "only the keyboard panel during the flip";
  idle();  // the first idle starts the clock
  EXPECT_EQ(main->framePosition(), 0);
  advance(40);
  idle();
  EXPECT_EQ(main->framePosition(), 0) << "(40 + 50) / 100 = 0";
  advance(60);
  const juce::Image& flipping = render();
  EXPECT_EQ(main->framePosition(), 1);
  // The first flip frame covers the page from y = -4.
  const auto code = artwork::readFrameCode(flipping, juce::Rectangle<int>(0, kPanelTop - 4, 1016, 413));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->resourceId, tables::kPageFlipFrames);
  advance(160);
  idle();
  EXPECT_EQ(main->framePosition(), 3) << "160 ms later: two frames";
  main->switchPage(1);  // to the page already kept: nothing
  EXPECT_EQ(main->direction(), 1);
  advance(5000);
  idle();
  EXPECT_EQ(main->framePosition(), LumoBrakVpanel::kOpenPosition) << "a long gap ends the flip";
  EXPECT_EQ(main->direction(), 0);
  EXPECT_EQ(main->children().back(), main->openPanel());
  const juce::Image& open = render();
  // The open page's picture now lies behind the panel.
  const juce::Image openPicture = artwork::renderArtwork(tables::kOpenBackground);
  EXPECT_EQ(open.getPixelAt(500, 300), openPicture.getPixelAt(500, 300));

  // Back: the open page's strip, and a new editor starts on the page kept.
  click(500, 164 + 20);
  EXPECT_EQ(plugin->editorServices().getPanelPage(), 0);
  EXPECT_EQ(main->direction(), -1);
  edit->close();
  plugin->editorServices().setPanelPage(1);
  openEditor();
  EXPECT_EQ(mainPanel()->framePosition(), LumoBrakVpanel::kOpenPosition);
  EXPECT_EQ(mainPanel()->children().front(), mainPanel()->openPanel());
}

TEST_F(PanelsTest, NotesFromAnotherThreadLightTheirKeysAtTheNextIdle) {
  openEditor();
  std::thread audio([&] {
    edit->noteOn(60);
    edit->noteOn(40);  // below the keyboard
    edit->noteOn(84);
  });
  audio.join();
  ALumoBrakKeyboard* keys = mainPanel()->keyboardPanel()->keyboard();
  EXPECT_FALSE(keys->isKeyDown(60)) << "no widget is touched off the GUI thread";
  idle();
  EXPECT_TRUE(keys->isKeyDown(60));
  EXPECT_TRUE(keys->isKeyDown(84));
  edit->noteOff(60);
  idle();
  EXPECT_FALSE(keys->isKeyDown(60));
}

TEST_F(PanelsTest, TheAboutBoxOpensOnTheLogoZoneOnly) {
  openEditor();
  const int top = tables::kKeyboardPanelTop;
  click(79 + 126 + 2, top + 30);  // just right of the zone
  EXPECT_TRUE(script.boxesShown().empty());
  click(79 + 60, top + 5 + 27);
  ASSERT_EQ(script.boxesShown().size(), 1u);
  const auto& box = script.boxesShown()[0];
  EXPECT_EQ(box.icon, lumo::gui::AlertIcon::Info) << "it informs; nothing to warn about";
  EXPECT_EQ(box.title, "Lumo V2 EFX");
  EXPECT_EQ(box.message.rfind("2.6.0.400 - build 400    64-bit\n", 0), 0u);
}

}  // namespace
}  // namespace lumo::editor::test
