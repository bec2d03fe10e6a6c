#include "editor/OpenEditors.h"

#include <malloc.h>

#include <mutex>

#include "platform/juce/GuiToolkit.h"
#include "platform/memory/CodePages.h"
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

}  // namespace

void editorOpening() {
  OpenEditors& e = editors();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (e.count++ == 0) e.codeBefore = lumo::platform::CodePages::mappedNow();
  BitmapCache::addUser();
}

void editorClosed() {
  OpenEditors& e = editors();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (e.count == 0) return;
  BitmapCache::removeUser();  // the last user's step gives the pictures back
  if (--e.count != 0) return;
  lumo::platform::releaseFontCaches();
  // What the pictures and glyphs leave free at the top of the heap or in
  // whole pages goes back to the system.
  malloc_trim(0);
  lumo::platform::CodePages::dropMappedSince(e.codeBefore);
  e.codeBefore = {};
}

int openEditors() {
  OpenEditors& e = editors();
  const std::lock_guard<std::mutex> guard(e.lock);
  return e.count;
}

}  // namespace lumo::editor
