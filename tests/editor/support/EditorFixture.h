#pragma once
// The plug-in built in-process with its editor open headless, as a host
// opens it with no window: a fresh data folder and a scratch home for JUCE,
// a clock the test moves, scripted message boxes, and gestures in editor
// coordinates that travel the whole way (toolkit frame, widget frame, tree).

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
#include "platform/gui/ScriptedGuiPresenter.h"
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

class EditorTest : public lumo::testing::PluginTest {
 protected:
  // The main panel's top in editor coordinates (under the tool bar).
  static constexpr int kPanelTop = 31;

  EditorTest() : presenting(script) {
    ::setenv("LUMO_DATA_DIR", data.path().c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    plugin = make();
    edit = dynamic_cast<LumoBrakVEdit*>(plugin->getEditorInterface());
  }
  ~EditorTest() override {
    if (edit != nullptr && edit->isOpen()) edit->close();
    plugin.reset();
  }

  void openEditor() {
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->open(nullptr));
    edit->getFrame()->setClock([this] { return clock; });
  }
  void idle() { edit->idle(); }
  void advance(std::int64_t ms) { clock += ms; }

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

  lumo::testing::TestDataFolder home;
  lumo::gui::ScriptedGuiPresenter script;
  lumo::gui::ScopedPresenter presenting;
  std::int64_t clock = 5'000'000;
  std::unique_ptr<LumoBrakV> plugin;
  LumoBrakVEdit* edit = nullptr;
};

}  // namespace lumo::editor::test
