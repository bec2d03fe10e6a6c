#pragma once
// The host's other threads of bench_host_automation, each at a user's or a
// host's pace, each counting the changes that replace the sound
// (HostActivity) so the audio thread can tell a value a change replaced
// from a value lost:
// - preset loads through the vendor call, 10 a second, walking the library;
// - the state chunk got and set again every 200 ms, as hosts save and undo;
// - every host parameter read 30 times a second, as a host's generic view does;
// - the editor in a real window of a private Xvfb display, idled 30 times a
//   second, with the tool bar's Next and Save clicked every 150 ms.

#include <cstdint>
#include <vector>

#include "bench/AutomatedAudioThread.h"
#include "tools/testhost/VstHostedPlugin.h"
#include "tools/testhost/XvfbDisplay.h"

namespace lumo::bench {

// The identifiers of the library's presets, in the vendor call's order (at most `limit`).
std::vector<int32_t> presetIdentifiers(lumo::host::VstHostedPlugin& plugin, int limit);

void loadPresetsByVendorCall(lumo::host::VstHostedPlugin& plugin, const std::vector<int32_t>& identifiers,
                             HostActivity& activity);
void getAndSetChunks(lumo::host::VstHostedPlugin& plugin, HostActivity& activity);
void readEveryParameter(lumo::host::VstHostedPlugin& plugin, HostActivity& activity);
// Opens the editor in a window of `display`, idles and clicks it until
// activity.stop, closes it. On the thread that created the plug-in, as a
// host's GUI thread. False when the editor could not be opened.
bool clickThroughTheToolBar(lumo::host::VstHostedPlugin& plugin, lumo::host::XvfbDisplay& display, bool clicks,
                            HostActivity& activity);

}  // namespace lumo::bench
