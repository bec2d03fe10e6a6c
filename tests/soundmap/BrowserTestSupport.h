#pragma once
// What the browser tests share: a small generated library with its map
// built, a door onto it that records the loads (and fails the ones asked
// to), and the user's clicks on a component wherever it lies in its window.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin/api/ISoundMapWindow.h"
#include "plugin/model/ParameterIds.h"
#include "soundmap/PresetBrowser.h"
#include "soundmap/PresetId.h"
#include "soundmap/SoundMapWindow.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBuild.h"
#include "tests/soundmap/SyntheticMouse.h"
#include "tests/support/GeneratedLibrary.h"

namespace lumo::soundmap::testing {

// Seven presets: three basses, two pads, two leads, each with its own
// cutoff, named after the cutoff's tenths ("Bass1" has 0.1). The library's
// names are single words.
struct BrowserLibrary {
  static constexpr int kPresets = 7;
  struct Preset {
    int subBank;
    int index;
    const char* name;
    float cutoff;
  };
  static constexpr Preset kPresetsInOrder[kPresets] = {
      {0, 0, "Bass1", 0.1f}, {0, 1, "Bass2", 0.2f}, {0, 2, "Bass3", 0.3f}, {1, 0, "Pad4", 0.4f},
      {1, 1, "Pad5", 0.5f},  {2, 0, "Lead6", 0.6f}, {2, 1, "Lead7", 0.7f},
  };

  static float cutoffOf(const std::string& name) {
    for (const Preset& p : kPresetsInOrder)
      if (name == p.name) return p.cutoff;
    return -1.0f;
  }

  explicit BrowserLibrary(lumo::testing::GeneratedLibrary& library) {
    library.addBank(0, "Maker", {"Basses", "Pads", "Leads"});
    for (const Preset& p : kPresetsInOrder)
      library.addPreset(0, p.subBank, p.index, p.name, library.sound({{lumo::plugin::CUT_OFF, p.cutoff}}));
  }
};

// The library's door, recording what the browser asks of the instrument.
class RecordingSupport : public LibrarySoundMapSupport {
 public:
  int32_t loadPresetAt(int32_t id) override {
    loads.push_back(id);
    if (failing.count(id) != 0) return 1;
    return LibrarySoundMapSupport::loadPresetAt(id);
  }
  void notifyPresetChanged() override { ++presetNotices; }
  void closeSoundMap() override {
    ++closeRequests;
    if (onClose) onClose();
  }

  std::vector<int32_t> loads;
  std::set<int32_t> failing;
  int presetNotices = 0;
  int closeRequests = 0;
  std::function<void()> onClose;
};

// The editor's tool bar as it holds the window: made at the first toggle,
// then shown and hidden; deleted at once when the instrument asks for the
// close, after announcing it when the editor closes. It records what the
// window told it of its visibility (its Sound MAP button follows that).
class ToolbarStandIn : public ISoundMapWindowListener {
 public:
  ~ToolbarStandIn() { destroy(); }
  void toggle(ISoundMapSupport& support) {
    if (window == nullptr) {
      window = std::make_unique<SoundMapWindow>(support);
      window->setListener(this);
      window->setVisible(true);
    } else {
      window->setVisible(!window->isVisible());
    }
  }
  void close() {
    if (window == nullptr) return;
    window.reset();
  }
  void destroy() {
    if (window == nullptr) return;
    window->setListener(nullptr);
    window->prepareForDeletion();
    window.reset();
  }
  void setPendingPreset(int32_t id) { pending = id; }
  void showPendingPreset() {
    if (window == nullptr || pending < 0 || !window->isVisible()) return;
    const PresetPosition p = unpackPresetId(pending);
    pending = -1;
    window->showPreset(p.bank, p.subBank, p.preset);
  }
  void soundMapVisibilityChanged(bool visible) override { told.push_back(visible); }

  PresetBrowser& browser() { return window->browser(); }

  std::unique_ptr<SoundMapWindow> window;
  std::vector<bool> told;
  int32_t pending = -1;
};

inline void pump(int milliseconds = 30) { pumpFor(milliseconds); }

// A left click (press and release) at a point of `target`, through the
// peer of the window it is in.
inline void click(juce::Component& target, juce::Point<int> local, juce::ModifierKeys modifiers = {}) {
  juce::ComponentPeer* peer = target.getPeer();
  ASSERT_NE(peer, nullptr) << "not on the desktop";
  SyntheticMouse(peer->getComponent()).clickOn(target, local, modifiers);
  pump(1);
}

inline void click(juce::Component& target, juce::ModifierKeys modifiers = {}) {
  click(target, target.getLocalBounds().getCentre(), modifiers);
}

}  // namespace lumo::soundmap::testing
