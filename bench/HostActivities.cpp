/*
 * Runs the host's other threads for the automation bench: each activity loops through `every`
 * until HostActivity::stop is set, and each change that replaces the sound bumps
 * replacementsStarted before it and replacementsDone after it. presetIdentifiers gives
 * loadPresetsByVendorCall its list; clickThroughTheToolBar runs on the thread that created the
 * plug-in, all sharing one HostActivity.
 */
#include "bench/HostActivities.h"

#include <chrono>
#include <thread>

#include "editor/tables/ToolBarLayout.h"
#include "plugin/model/ParameterIds.h"

namespace lumo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Four characters packed one per byte, the first in the top byte.
constexpr VstInt32 kMakerCall = ('C' << 24) | ('r' << 16) | ('v' << 8) | 'X';
// Passed as the vendor call's float argument: one asks for the identifier after a given one, the
// other loads the preset with a given identifier.
constexpr float kNextPresetIndex = 12.0f;
constexpr float kLoadPresetAt = 13.0f;
constexpr auto kLoadPeriod = std::chrono::milliseconds(100);
constexpr auto kChunkPeriod = std::chrono::milliseconds(200);
// 1000000 / 30 gives 33333 us, thirty calls a second.
constexpr auto kReadPeriod = std::chrono::microseconds(1000000 / 30);
constexpr auto kIdlePeriod = std::chrono::microseconds(1000000 / 30);
constexpr auto kClickPeriod = std::chrono::milliseconds(150);
constexpr int kSaveTag = 5000;
constexpr int kNextTag = 5007;

// Calls `each` every `period` until the activity stops.
template <class Period, class Each>
void every(Period period, HostActivity& activity, Each each) {
  // Deadlines advance from the start by whole periods, so a slow `each` does not stretch the pace;
  // the first call is immediate and stop is checked only between calls.
  auto next = Clock::now();
  while (!activity.stop.load()) {
    each();
    next += period;
    std::this_thread::sleep_until(next);
  }
}

// The centre of a tool-bar control (the bar stands at the top of the editor).
void centreOf(int tag, int& x, int& y) {
  // An unknown tag leaves x and y as the caller set them.
  for (const auto& control : lumo::editor::tables::kToolBarControls)
    if (control.tag == tag) {
      x = (control.left + control.right) / 2;
      y = (control.top + control.bottom) / 2;
      return;
    }
}

// A change that replaces the sound, counted around its call.
template <class Change>
void replaceSound(HostActivity& activity, Change change) {
  // Started before and done after, so a value set during the change sees more started than done.
  activity.replacementsStarted.fetch_add(1);
  change();
  activity.replacementsDone.fetch_add(1);
}

}  // namespace

std::vector<int32_t> presetIdentifiers(lumo::host::VstHostedPlugin& plugin, int limit) {
  std::vector<int32_t> identifiers;
  // Starts from -1; each call returns the identifier after the one given, and a negative answer or
  // `limit` ends the list.
  int32_t identifier = -1;
  while (int(identifiers.size()) < limit) {
    identifier = int32_t(plugin.dispatch(effVendorSpecific, kMakerCall, identifier, nullptr, kNextPresetIndex));
    if (identifier < 0) break;
    identifiers.push_back(identifier);
  }
  return identifiers;
}

void loadPresetsByVendorCall(lumo::host::VstHostedPlugin& plugin, const std::vector<int32_t>& identifiers,
                             HostActivity& activity) {
  // An empty list ends the thread at once, before any modulo by its size.
  if (identifiers.empty()) return;
  size_t next = 0;
  every(kLoadPeriod, activity, [&] {
    replaceSound(activity,
                 [&] { plugin.dispatch(effVendorSpecific, kMakerCall, identifiers[next], nullptr, kLoadPresetAt); });
    activity.presetLoads.fetch_add(1);
    next = (next + 1) % identifiers.size();
  });
}

void getAndSetChunks(lumo::host::VstHostedPlugin& plugin, HostActivity& activity) {
  every(kChunkPeriod, activity, [&] {
    const std::vector<std::uint8_t> chunk = plugin.getChunk();
    // An empty chunk is neither set nor counted as a replacement.
    if (!chunk.empty()) replaceSound(activity, [&] { plugin.setChunk(chunk); });
  });
}

void readEveryParameter(lumo::host::VstHostedPlugin& plugin, HostActivity& activity) {
  every(kReadPeriod, activity, [&] {
    for (VstInt32 index = 0; index < plugin.numParams(); ++index) plugin.getParameter(index);
  });
}

bool clickThroughTheToolBar(lumo::host::VstHostedPlugin& plugin, lumo::host::XvfbDisplay& display, bool clicks,
                            HostActivity& activity) {
  int width = 0, height = 0;
  if (!display.running() || !plugin.editorSize(width, height)) return false;
  const unsigned long window = display.createWindow(width, height);
  if (!plugin.openEditor(reinterpret_cast<void*>(window))) {
    display.destroyWindow(window);
    return false;
  }
  int nextX = 0, nextY = 0, saveX = 0, saveY = 0;
  centreOf(kNextTag, nextX, nextY);
  centreOf(kSaveTag, saveX, saveY);
  auto nextClick = Clock::now() + kClickPeriod;
  // A step to the next preset replaces the sound once the editor has taken
  // the click, in the idle calls that follow it.
  bool stepUnderWay = false;
  every(kIdlePeriod, activity, [&] {
    plugin.idleEditor();
    // The click sent in the previous tick is counted done here, after this idle call let the
    // editor take it.
    if (stepUnderWay) {
      activity.replacementsDone.fetch_add(1);
      activity.presetLoads.fetch_add(1);
      stepUnderWay = false;
    }
    if (clicks && Clock::now() >= nextClick) {
      nextClick += kClickPeriod;
      activity.replacementsStarted.fetch_add(1);
      stepUnderWay = true;
      display.click(window, nextX, nextY);
      // Save follows Next in the same tick; only Next is counted as a replacement.
      display.click(window, saveX, saveY);
    }
  });
  // A last idle lets the editor take a click still pending, so its started count is matched before
  // the editor closes.
  plugin.idleEditor();
  if (stepUnderWay) activity.replacementsDone.fetch_add(1);
  plugin.closeEditor();
  display.destroyWindow(window);
  return true;
}

}  // namespace lumo::bench
