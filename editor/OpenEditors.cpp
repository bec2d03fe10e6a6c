#include "editor/OpenEditors.h"

#include <malloc.h>

#include <mutex>

#include "platform/juce/GuiToolkit.h"
#include "platform/memory/CodePages.h"
#include "presets/PreferencesStore.h"
#include "presets/UserDialogs.h"
#include "widgets/BitmapCache.h"

namespace lumo::editor {
namespace {

struct OpenEditors {
  std::mutex lock;
  int count = 0;
  // The plug-in's code pages in memory before the first of the open editors.
  lumo::platform::CodePages codeBefore;
};

OpenEditors& editors() {
  static OpenEditors instance;
  return instance;
}

// What the pictures, glyphs and the toolkit leave free at the top of the
// heap or in whole pages goes back to the system, and so do the code pages
// only the editors ran.
void giveBackMemory() {
  OpenEditors& e = editors();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (e.count != 0) return;
  malloc_trim(0);
  lumo::platform::CodePages::dropMappedSince(e.codeBefore);
}

void afterToolkitStart() {
  lumo::presets::resumePreferenceSaves();
  lumo::presets::userDialogs().showWaitingWarnings();
}

void beforeToolkitShutdown() { lumo::presets::holdPreferenceSaves(); }

}  // namespace

void editorOpening() {
  lumo::platform::setGuiToolkitHooks(&afterToolkitStart, &beforeToolkitShutdown, &giveBackMemory);
  OpenEditors& e = editors();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (e.count++ == 0) e.codeBefore = lumo::platform::CodePages::mappedNow();
  BitmapCache::addUser();
}

void editorClosed() {
  OpenEditors& e = editors();
  {
    const std::lock_guard<std::mutex> guard(e.lock);
    if (e.count == 0) return;
    BitmapCache::removeUser();  // the last user's step gives the pictures back
    if (--e.count != 0) return;
  }
  lumo::platform::releaseFontCaches();
  // The toolkit goes now, or once a window of ours still up has gone; its
  // shutdown gives the memory back then (giveBackMemory).
  lumo::platform::releaseGuiToolkit();
  if (lumo::platform::isGuiToolkitStarted()) giveBackMemory();
}

int openEditors() {
  OpenEditors& e = editors();
  const std::lock_guard<std::mutex> guard(e.lock);
  return e.count;
}

}  // namespace lumo::editor
