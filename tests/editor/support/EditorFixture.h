#pragma once
// The plug-in built in-process with its editor open headless, as a host
// opens it with no window, on a fresh data folder (HeadlessEditorFixture.h),
// and gestures in main-panel coordinates that travel the whole way (toolkit
// frame, widget frame, tree).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/LumoBrakVEdit.h"
#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/panels/LumoBrakVpanel.h"
#include "platform/gui/CFrame.h"
#include "tests/editor/support/HeadlessEditorFixture.h"
#include "tests/support/PluginFixture.h"
#include "widgets/AFrame.h"

namespace lumo::editor::test {

// Counts what the modified mark hears.
struct ModifiedMarks : LumoBrakVPresetModifListener {
  int marked = 0;
  int cleared = 0;
  void presetModified() override { ++marked; }
  void presetUnmodified() override { ++cleared; }
};

class EditorTest : public HeadlessEditorTest<lumo::testing::PluginTest> {
 protected:
  // The main panel's top in editor coordinates (under the tool bar).
  static constexpr int kPanelTop = 31;

  EditorTest() { makePlugin(); }

  void openEditor() { openFrame(); }

  LumoBrakVpanel* mainPanel() const { return edit->mainPanel(); }
  LumoBrakVGuiInterface* gui() const { return edit->guiInterface(); }

  // ---- gestures in main-panel coordinates ----
  CPoint at(int x, int y) const { return CPoint(x, y + kPanelTop); }
  void down(int x, int y, long buttons = kLButton) {
    CPoint p = at(x, y);
    edit->getFrame()->onMouseDown(p, buttons);
  }
  void moveTo(int x, int y, long buttons = kLButton) {
    CPoint p = at(x, y);
    edit->getFrame()->onMouseMoved(p, buttons);
  }
  void up(int x, int y, long buttons = kLButton) {
    CPoint p = at(x, y);
    edit->getFrame()->onMouseUp(p, buttons);
  }
  void click(int x, int y) {
    down(x, y);
    up(x, y);
  }
  // Press, move in one-pixel steps, release.
  void drag(int x, int y, int toX, int toY, long buttons = kLButton) {
    down(x, y, buttons);
    while (x != toX || y != toY) {
      x += (toX > x) - (toX < x);
      y += (toY > y) - (toY < y);
      moveTo(x, y, buttons);
    }
    up(x, y, buttons);
  }
  // An idle, then the whole editor's picture.
  const juce::Image& render() {
    idle();
    return edit->getFrame()->render();
  }

};

}  // namespace lumo::editor::test
