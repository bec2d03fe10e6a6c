#pragma once
// The plug-in on a small preset library with its editor open headless, for
// the tool bar and the MIDI-learn windows: gestures in editor coordinates,
// scripted menus, text edits and boxes, scripted file choosers, a clock the
// test moves, and the library folder tree read back from disk.
//
// Library: Keys (factory) {Bass {Deep, Sub}}, Pads {Lead {Glass, Warm},
// Soft {Air}}, Mine {Main {One}}, then "All". The editor starts on
// Pads / Lead / Glass.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/LumoBrakVEdit.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/toolbar/LumoBrakVBar.h"
#include "platform/gui/CFrame.h"
#include "tests/editor/support/HeadlessEditorFixture.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/LibraryTree.h"

namespace lumo::editor::test {

class ToolBarTest : public HeadlessEditorTest<lumo::testing::PresetLibraryPluginTest> {
 protected:
  ToolBarTest() {
    tree.addBank(0, "Keys", true);
    tree.addSubBank(0, 0, "Bass");
    tree.addPreset(0, 0, 0, "Deep", "VOLUME 0.1\n");
    tree.addPreset(0, 0, 1, "Sub", "VOLUME 0.2\n");
    tree.addBank(1, "Pads");
    tree.addSubBank(1, 0, "Lead");
    tree.addPreset(1, 0, 0, "Glass", "VOLUME 0.4\n");
    tree.addPreset(1, 0, 1, "Warm", "VOLUME 0.5\n");
    tree.addSubBank(1, 1, "Soft");
    tree.addPreset(1, 1, 0, "Air", "VOLUME 0.6\n");
    tree.addBank(2, "Mine");
    tree.addSubBank(2, 0, "Main");
    tree.addPreset(2, 0, 0, "One", "VOLUME 0.7\n");
    makePlugin();
  }

  // Opens the editor on Pads / Lead / Glass.
  void openEditor() {
    ASSERT_NE(edit, nullptr);
    select("Pads", "Lead", "Glass");
    openFrame();
    idle();
    script.forget();
  }
  // Selects and loads a preset by its names (indices change as the library sorts its lists).
  void select(const std::string& bank, const std::string& subBank, const std::string& preset) {
    for (int b = 0; b < plugin->presetSession().bankCount(); ++b)
      for (int s = 0; s < plugin->presetSession().subBankCount(b); ++s)
        for (int i = 0; i < plugin->presetSession().presetCount(b, s); ++i)
          if (plugin->presetSession().bankName(b) == bank && plugin->presetSession().subBankName(b, s) == subBank &&
              plugin->presetSession().presetName(b, s, i) == preset) {
            ASSERT_EQ(plugin->presetSession().selectPreset(b, s, i), 0);
            // As after a program change: the editor hears of it.
            edit->presetChanged();
            if (edit->isOpen()) idle();
            return;
          }
    FAIL() << "no preset " << bank << "/" << subBank << "/" << preset;
  }
  LumoBrakVBar* bar() const { return edit->toolBar(); }
  LumoBrakVInterface* instrument() const { return edit->instrumentInterface(); }

  // ---- gestures in editor coordinates (the tool bar lies at the top) ----
  void down(int x, int y, long buttons = kLButton) {
    CPoint p(x, y);
    edit->getFrame()->onMouseDown(p, buttons);
  }
  void up(int x, int y, long buttons = kLButton) {
    CPoint p(x, y);
    edit->getFrame()->onMouseUp(p, buttons);
  }
  void click(int x, int y) {
    down(x, y);
    up(x, y);
  }
  // A click in the middle of a tool-bar control.
  void clickControl(long tag) {
    CControl* c = bar()->control(tag);
    ASSERT_NE(c, nullptr) << "tag " << tag;
    const CRect r = c->getFrameRect();
    click(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
  }
  // Pops a tool-bar menu up and chooses the entry the texts lead to.
  void choose(long tag, std::vector<std::string> path) {
    script.chooseMenuEntry(std::move(path));
    clickControl(tag);
    idle();
  }
  // Types a name into one of the three name fields.
  void rename(long tag, const std::string& text) {
    script.answerTextEdit(text);
    clickControl(tag);
    idle();
  }

  // The message texts of the boxes shown since the last forget.
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& box : script.boxesShown()) texts.push_back(box.title + ": " + box.message);
    return texts;
  }
  // Every name file of that kind under "save" (NomPreset, NomBanque, NomInstrument), in path order.
  std::vector<std::string> namesOnDisk(const std::string& kind) const {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : lumo::testing::treeContents(saveFolder(), saveFolder())) {
      const auto slash = path.find_last_of('/');
      // A name file may end with a NUL.
      if (path.substr(slash == std::string::npos ? 0 : slash + 1) == kind) names.push_back(bytes.c_str());
    }
    return names;
  }
  juce::File saveFolder() const { return data.file("save"); }
  lumo::testing::TreeContents disk() const { return lumo::testing::treeContents(saveFolder(), saveFolder()); }
  std::string currentNames() const { return current(*plugin); }
};

}  // namespace lumo::editor::test
