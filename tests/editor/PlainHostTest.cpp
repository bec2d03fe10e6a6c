// The built instrument in a host process as plain as hosts come
// (lumo_plain_host: Xlib's default error handler, so any X error ends it),
// on a bare Xvfb display where nothing created atoms in advance. The test
// moves the server's own pointer and keys, as a user does:
//  - every window of the editor opened and used, the editor closed, 50 times;
//  - 200 presses on the on-screen keyboard, each heard to start and stop and
//    its key lit while held.
// LUMO_PLAIN_HOST_ROUNDS, LUMO_KEY_GESTURES, LUMO_KEY_HOLD_MS and
// LUMO_KEY_PAUSE_MS change the counts and times for a longer run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ToolBarLayout.h"
#include "plugin/model/ParameterIds.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestDisplay.h"

namespace {

using lumo::testing::PeerProcess;
using lumo::testing::TestDisplay;
using namespace std::chrono_literals;
namespace tables = lumo::editor::tables;

constexpr int kPanelTop = tables::kToolBarHeight;

// Counts and times a person may change for a longer run.
int numberFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : fallback;
}

class PlainHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.running()) << display.error();
    char pattern[] = "/tmp/lumo-plain-host-XXXXXX";
    home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("LUMO_DATA_DIR", (home / "data").c_str(), 1);
    host = std::make_unique<PeerProcess>(LUMO_PLAIN_HOST, std::vector<std::string>{LUMO_INSTRUMENT_PLUGIN});
    std::istringstream first(host->readLine());
    std::string word;
    first >> word >> window;
    ASSERT_EQ(word, "window");
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    // A host left inside a modal window reads no more commands.
    if (HasFatalFailure()) host->kill();
    const int status = host->finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the host ended with status " << status << " (an X error ends it with 1)";
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  template <typename Condition>
  bool waitFor(Condition condition, std::chrono::milliseconds limit = 20s) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  void pointAt(int x, int y) { ASSERT_TRUE(display.movePointer(window, x, y)); }
  void click(int x, int y, std::chrono::milliseconds hold = 30ms) {
    pointAt(x, y);
    display.leftButton(true);
    std::this_thread::sleep_for(hold);
    display.leftButton(false);
  }
  // Clicks a tool-bar control at its centre.
  void clickToolBar(int tag) {
    for (const auto& c : tables::kToolBarControls) {
      if (c.tag == tag) return click((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    }
    FAIL() << "no tool-bar control " << tag;
  }
  // A click that opens a window of its own (a menu, a message box, the
  // Sound MAP), then `dismiss` until it is gone again.
  // `retry`: the dismissal may be repeated (a key, not a button that toggles).
  template <typename Open, typename Dismiss>
  void openAndDismiss(const char* what, Open open, Dismiss dismiss, bool retry = true) {
    const std::vector<unsigned long> before = display.shownTopLevelWindows();
    unsigned long shown = 0;
    open();
    ASSERT_TRUE(waitFor([&] {
      for (unsigned long w : display.shownTopLevelWindows())
        if (std::find(before.begin(), before.end(), w) == before.end()) shown = w;
      return shown != 0;
    })) << what << " did not show";
    std::this_thread::sleep_for(30ms);  // in use for a moment
    auto gone = [&] {
      const auto now = display.shownTopLevelWindows();
      return std::find(now.begin(), now.end(), shown) == now.end();
    };
    // A key may reach the window before it listens: asked again, at most 20 times.
    for (int attempt = 0; attempt < (retry ? 20 : 1) && !gone(); ++attempt) {
      dismiss(shown);
      waitFor(gone, retry ? 1000ms : 20s);
    }
    ASSERT_TRUE(gone()) << what << " did not go";
  }
  std::string ask(const std::string& command) { return host->ask(command); }
  bool editorShown() { return display.childCount(window) == 1; }
  // Open and drawn: the tool bar's picture is on the screen (the window is black before).
  bool editorDrawn() { return editorShown() && display.pixelAt(window, 500, 12) != 0; }

  TestDisplay display;
  std::filesystem::path home;
  std::unique_ptr<PeerProcess> host;
  unsigned long window = 0;
};

TEST_F(PlainHost, EveryWindowOfTheEditorOpensAndClosesFiftyTimesWithoutAnXError) {
  const int rounds = numberFromEnvironment("LUMO_PLAIN_HOST_ROUNDS", 50);
  // The logo (the about box) and the small view of the curves, in editor coordinates.
  const auto& logo = *std::find_if(tables::kKeyboardPanel.begin(), tables::kKeyboardPanel.end(),
                                   [](const auto& p) { return p.widget == tables::Widget::HitZone; });
  const int logoX = logo.x + logo.width / 2;
  const int logoY = tables::kKeyboardPanelTop + logo.y + logo.height / 2 + kPanelTop;
  const auto& curves = tables::kOpenCurveView;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(ask("open"), "opened");
    ASSERT_TRUE(waitFor([&] { return editorDrawn(); }));
    if (round == 0) {
      // To the open page, where later openings start: it has the curve editor.
      clickToolBar(5008);
      std::this_thread::sleep_for(1800ms);
    }
    // A tool-bar menu and the learn menu, each closed with Escape.
    auto escape = [&](unsigned long) { display.tapKey("Escape"); };
    ASSERT_NO_FATAL_FAILURE(openAndDismiss("the MIDI channel menu", [&] { clickToolBar(148); }, escape));
    ASSERT_NO_FATAL_FAILURE(openAndDismiss("the learn menu", [&] { clickToolBar(99001); }, escape));
    // The learn window: learn mode, then a click on a knob (the LFO rate).
    clickToolBar(99000);
    click(402 + 20, 98 + 20 + kPanelTop);
    std::this_thread::sleep_for(50ms);
    clickToolBar(99000);
    // The curve editor, from the small view of the curves.
    click(curves.x + curves.width / 2, curves.y + curves.height / 2 + kPanelTop);
    std::this_thread::sleep_for(50ms);
    // A tooltip: the pointer rests on a tool-bar button.
    pointAt(690, 12);
    std::this_thread::sleep_for(450ms);
    // The Sound MAP, shown and hidden by its button.
    auto soundMapButton = [&] { clickToolBar(243); };
    ASSERT_NO_FATAL_FAILURE(
        openAndDismiss("the Sound MAP", soundMapButton, [&](unsigned long) { soundMapButton(); }, false));
    // The about box on the logo. Its button takes the Return key: the pointer
    // goes onto the box, which with no window manager gives it the keys.
    auto pressReturnOn = [&](unsigned long box) {
      display.movePointer(box, 10, 10);
      display.tapKey("Return");
    };
    ASSERT_NO_FATAL_FAILURE(openAndDismiss("the about box", [&] { click(logoX, logoY); }, pressReturnOn));
    ASSERT_EQ(ask("close"), "closed");
    ASSERT_TRUE(waitFor([&] { return !editorShown(); }));
  }
}

// A white key of the on-screen keyboard, j = 0 for its leftmost F: the
// point pressed (low on the key, below the black keys) in editor coordinates.
struct WhiteKey {
  int x;
  int y;
};
WhiteKey whiteKey(int j) {
  const auto& keyboard = *std::find_if(tables::kKeyboardPanel.begin(), tables::kKeyboardPanel.end(),
                                       [](const auto& p) { return p.widget == tables::Widget::Keyboard; });
  return {keyboard.x + 33 * j + 16, tables::kKeyboardPanelTop + keyboard.y + 160 + kPanelTop};
}

std::pair<int, int> soundsOf(const std::string& answer) {
  std::istringstream words(answer);
  std::string word;
  int starts = -1, stops = -1;
  words >> word >> starts >> stops;
  return {starts, stops};
}

TEST_F(PlainHost, EveryPressOnTheOnScreenKeyboardIsHeardAndLightsItsKey) {
  const int gestures = numberFromEnvironment("LUMO_KEY_GESTURES", 200);
  const int holdMs = numberFromEnvironment("LUMO_KEY_HOLD_MS", 80);
  // The pointer rests a while between presses: the toolkit's tooltip watch
  // then asks the server things, which is what left presses waiting unseen.
  const int pauseMs = numberFromEnvironment("LUMO_KEY_PAUSE_MS", 320);
  // A sound that starts at once and ends with the key: no release, no echo.
  for (const auto& [index, value] : {std::pair{lumo::plugin::TEMPS_ATTAQUE_VCA, 0}, {lumo::plugin::LEVEL_SUSTAIN_VCA, 1},
                                     {lumo::plugin::ON_RELEASE, 0}, {lumo::plugin::ON_CHORUS, 0},
                                     {lumo::plugin::ON_DELAI, 0}}) {
    ASSERT_EQ(ask("param " + std::to_string(index) + " " + std::to_string(value)), "ok");
  }
  ASSERT_EQ(ask("open"), "opened");
  ASSERT_TRUE(waitFor([&] { return editorDrawn(); }));
  // Each key's colour unlit, once the keyboard is on the screen.
  std::vector<std::uint32_t> unlit;
  ASSERT_TRUE(waitFor([&] {
    unlit.clear();
    for (int j = 0; j < 26; ++j) unlit.push_back(display.pixelAt(window, whiteKey(j).x, whiteKey(j).y));
    return std::count(unlit.begin(), unlit.end(), 0u) == 0;
  }));
  int silent = 0, unlitPresses = 0, hanging = 0;
  int starts = soundsOf(ask("sounds")).first;
  for (int g = 0; g < gestures; ++g) {
    // The first half on one key, then from key to key.
    const int j = g < gestures / 2 ? 7 : 2 + (g * 5) % 22;
    const WhiteKey key = whiteKey(j);
    pointAt(key.x, key.y);
    display.leftButton(true);
    const auto pressed = std::chrono::steady_clock::now();
    const bool heard = waitFor([&] { return soundsOf(ask("sounds")).first > starts; }, 1500ms);
    const bool lit = waitFor([&] { return display.pixelAt(window, key.x, key.y) != unlit[j]; }, 1500ms);
    std::this_thread::sleep_until(pressed + std::chrono::milliseconds(holdMs));
    display.leftButton(false);
    const bool stopped = waitFor([&] {
      const auto s = soundsOf(ask("sounds"));
      return s.second >= s.first;
    }, 3000ms);
    const bool darkened = waitFor([&] { return display.pixelAt(window, key.x, key.y) == unlit[j]; }, 1500ms);
    starts = soundsOf(ask("sounds")).first;
    if (!heard) ++silent;
    if (!lit) ++unlitPresses;
    if (!stopped || !darkened) ++hanging;
    EXPECT_TRUE(heard && lit && stopped && darkened) << "gesture " << g << " on key " << j << ": heard " << heard
                                                     << ", lit " << lit << ", stopped " << stopped << ", darkened "
                                                     << darkened;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  EXPECT_EQ(silent, 0);
  EXPECT_EQ(unlitPresses, 0);
  EXPECT_EQ(hanging, 0);
  ASSERT_EQ(ask("close"), "closed");
}

}  // namespace
