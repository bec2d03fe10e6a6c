// What the editor hands to the screen at its idles: nothing while nothing
// changes, on either page, and for a host automating one parameter only that
// control's area and, when its value popup is shown, the popup's.

#include <gtest/gtest.h>

#include <thread>

#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "plugin/model/ParameterIds.h"
#include "tests/editor/support/EditorFixture.h"
#include "widgets/AWindow.h"

namespace lumo::editor::test {
namespace {

class EditorRedrawTest : public EditorTest {
 protected:
  // Host idles 33 ms apart; what they handed to the screen.
  juce::RectangleList<int> shownOver(int idles) {
    edit->getFrame()->takeShownRegion();
    for (int i = 0; i < idles; ++i) {
      advance(33);
      render();
    }
    return edit->getFrame()->takeShownRegion();
  }
  // The cutoff knob of the closed page, in editor coordinates.
  static juce::Rectangle<int> cutoffKnob() {
    for (const auto& place : tables::kClosedPanel) {
      if (place.parameter != plugin::CUT_OFF) continue;
      const auto& look = tables::kKnobLooks[static_cast<std::size_t>(place.look)];
      return {place.x, place.y + kPanelTop, look.frameWidth, look.frameHeight};
    }
    return {};
  }
};

TEST_F(EditorRedrawTest, AnIdleEditorCopiesNothingOnEitherPage) {
  for (int page : {0, 1}) {
    plugin->editorServices().setPanelPage(page);
    openEditor();
    EXPECT_FALSE(shownOver(3).isEmpty()) << "the first idles show the whole editor, page " << page;
    EXPECT_TRUE(shownOver(30).isEmpty()) << "page " << page << ": " << shownOver(1).getBounds().toString();
    edit->close();
  }
}

TEST_F(EditorRedrawTest, HostAutomationOfOneParameterCopiesOnlyThatControlAndItsValuePopup) {
  openEditor();
  shownOver(3);
  const juce::Rectangle<int> knob = cutoffKnob();
  ASSERT_FALSE(knob.isEmpty());

  // The first change marks the sound modified in the tool bar.
  plugin->setParameter(plugin::CUT_OFF, 0.1f);
  EXPECT_TRUE(shownOver(1).containsRectangle(knob));
  // Then from the GUI thread and from another thread (the host's automation) alike.
  plugin->setParameter(plugin::CUT_OFF, 0.25f);
  EXPECT_EQ(shownOver(1).getBounds(), knob);
  std::thread([&] { plugin->setParameter(plugin::CUT_OFF, 0.75f); }).join();
  EXPECT_EQ(shownOver(1).getBounds(), knob);
  EXPECT_TRUE(shownOver(5).isEmpty());

  // The pointer rests on the knob until its value popup shows.
  moveTo(knob.getCentreX(), knob.getCentreY() - kPanelTop, 0);
  for (int i = 0; i < 40 && mainPanel()->getPopup() == nullptr; ++i) shownOver(1);
  AWindow* popup = mainPanel()->getPopup();
  ASSERT_NE(popup, nullptr);
  shownOver(1);
  const juce::Rectangle<int> popupArea(popup->getX(), popup->getY() + kPanelTop, popup->getWidth(), popup->getHeight());
  plugin->setParameter(plugin::CUT_OFF, 0.5f);
  const juce::RectangleList<int> shown = shownOver(1);
  EXPECT_TRUE(shown.containsRectangle(knob));
  EXPECT_TRUE(shown.containsRectangle(popupArea));
  EXPECT_TRUE(knob.getUnion(popupArea).contains(shown.getBounds())) << shown.getBounds().toString();
}

}  // namespace
}  // namespace lumo::editor::test
