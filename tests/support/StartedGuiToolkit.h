#pragma once
// JUCE's GUI side for a test, started as the plug-in starts it before its
// first window (the window-manager atoms first, see platform/juce/GuiToolkit.h)
// and stopped when the object goes. Declared after the test's display, so it
// stops before that display's server does; a fresh display needs a fresh
// start, as the atoms live on the server.

#include "platform/juce/GuiToolkit.h"

namespace lumo::testing {

class StartedGuiToolkit {
 public:
  StartedGuiToolkit() { lumo::platform::ensureGuiToolkitStarted(); }
  ~StartedGuiToolkit() { lumo::platform::shutdownGuiToolkit(); }
  StartedGuiToolkit(const StartedGuiToolkit&) = delete;
  StartedGuiToolkit& operator=(const StartedGuiToolkit&) = delete;
};

}  // namespace lumo::testing
