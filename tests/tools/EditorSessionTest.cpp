// lumohost's editor session on the built instrument: the editor opens
// without a window, takes gestures and shows the artwork's pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor/artwork/FrameCode.h"
#include "tools/lumohost/EditorSession.h"

namespace {

using lumo::host::Gesture;
using lumo::host::VstHostedPlugin;

// Points LUMO_DATA_DIR at a fresh, unique folder for this process and removes the folder with
// everything in it on destruction. The error_code form keeps a failed removal from throwing out of
// the destructor.
struct TemporaryDataFolder {
  std::filesystem::path path;
  TemporaryDataFolder() {
    // mkdtemp fills in the X's in place, so the pattern must be a writable array and not a string
    // literal.
    char pattern[] = "/tmp/lumo-editor-session-XXXXXX";
    path = ::mkdtemp(pattern);
    ::setenv("LUMO_DATA_DIR", path.c_str(), 1);
  }
  ~TemporaryDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(EditorGestures, ParseTheirPointsStepsAndModifiers) {
  Gesture g;
  std::string error;
  ASSERT_TRUE(lumo::host::parseGesture("drag 10,20 30,40 shift alt", g, error)) << error;
  EXPECT_EQ(g.kind, Gesture::Kind::Drag);
  EXPECT_EQ(g.x2, 30);
  EXPECT_EQ(g.y2, 40);
  EXPECT_EQ(g.modifiers, 0x50);
  ASSERT_TRUE(lumo::host::parseGesture("wheel 5,6 -2.5", g, error)) << error;
  EXPECT_FLOAT_EQ(g.steps, -2.5f);
  ASSERT_TRUE(lumo::host::parseGesture("wait 1200", g, error)) << error;
  EXPECT_EQ(g.kind, Gesture::Kind::Wait);
  EXPECT_EQ(g.milliseconds, 1200);
  // Each line must be refused. They cover too few points, an unknown kind or modifier, an extra
  // coordinate, and a wait that is missing, negative, suffixed, doubled or as large as 999999.
  for (const char* bad : {"click 10", "drag 1,2", "wheel 1,2", "poke 1,2", "click 1,2 meta", "click 1,2,3", "wait",
                          "wait -5", "wait 10ms", "wait 10 20", "wait 999999"})
    EXPECT_FALSE(lumo::host::parseGesture(bad, g, error)) << bad;
}

// Loads and opens the plug-in, runs the session with a single click, closes it, and then checks
// the picture's size and the codes read from two regions of it.
TEST(EditorSession, TheInstrumentsEditorShowsItsPicturesWithoutAWindow) {
  TemporaryDataFolder data;
  VstHostedPlugin plugin;
  ASSERT_TRUE(plugin.load(LUMO_INSTRUMENT_PLUGIN)) << plugin.error();
  plugin.open();
  juce::Image picture;
  lumo::host::EditorReport report;
  std::string error;
  Gesture click;
  ASSERT_TRUE(lumo::host::parseGesture("click 500,300", click, error));
  ASSERT_TRUE(lumo::host::runEditorSession(plugin, {click}, picture, report, error)) << error;
  plugin.close();
  EXPECT_EQ(report.width, 1016);
  EXPECT_EQ(report.height, 743);
  // The tool bar's strip over the top rows, the classic page below.
  const auto bar = lumo::artwork::readFrameCode(picture, juce::Rectangle<int>(0, 0, 1016, 31));
  // The region ends exactly at the picture's corner: 900 + 116 = 1016 and 700 + 43 = 743.
  const auto page = lumo::artwork::readFrameCode(picture, juce::Rectangle<int>(900, 700, 116, 43));
  // Both codes must be found before they are dereferenced below.
  ASSERT_TRUE(bar && page);
  EXPECT_EQ(bar->resourceId, 164);
  EXPECT_EQ(page->resourceId, 1000);
}

}  // namespace
