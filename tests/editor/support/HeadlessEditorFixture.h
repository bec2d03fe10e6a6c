#pragma once
// What every test of the editor open headless needs, on top of a plug-in
// fixture (a plain data folder, or a preset library): a scratch home for
// JUCE, scripted message boxes and menus, a clock the test moves, the
// plug-in made once the data folder is ready, its editor opened without a
// window, and pictures written as PNG for a person to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "editor/LumoBrakVEdit.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/ScriptedGuiPresenter.h"
#include "plugin/LumoBrakV.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::editor::test {

template <class PluginFixture>
class HeadlessEditorTest : public PluginFixture {
 protected:
  HeadlessEditorTest() : presenting(script) {
    ::setenv("LUMO_DATA_DIR", this->data.path().c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  }
  ~HeadlessEditorTest() override {
    if (edit != nullptr && edit->isOpen()) edit->close();
    plugin.reset();
  }

  // The plug-in as the factory makes it, once its data folder is filled.
  void makePlugin() {
    plugin = this->make();
    edit = plugin != nullptr ? dynamic_cast<LumoBrakVEdit*>(plugin->getEditorInterface()) : nullptr;
  }
  // Opens the editor with no window, on the test's clock.
  void openFrame() {
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->open(nullptr));
    edit->getFrame()->setClock([this] { return clock; });
  }
  void idle() { edit->idle(); }
  void advance(std::int64_t ms) { clock += ms; }

  // Writes the picture as a PNG in the test's working folder.
  static void writePng(const juce::Image& picture, const char* name) {
    const juce::File png = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(picture, out);
  }

  lumo::testing::TestDataFolder home;
  lumo::gui::ScriptedGuiPresenter script;
  lumo::gui::ScopedPresenter presenting;
  std::int64_t clock = 5'000'000;
  std::unique_ptr<LumoBrakV> plugin;
  LumoBrakVEdit* edit = nullptr;
};

}  // namespace lumo::editor::test
