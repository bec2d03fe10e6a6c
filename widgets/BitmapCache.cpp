#include "widgets/BitmapCache.h"

#include <malloc.h>

#include <map>
#include <mutex>

#include "platform/gui/BitmapResources.h"
#include "platform/gui/CBitmap.h"

namespace {

// Editors are made and deleted with their plug-in instances, on whichever
// thread the host creates and deletes those: the cache's lists and its count
// of users change under its own lock.
struct Cache {
  std::recursive_mutex lock;
  std::map<int, CBitmap*> bitmaps;
  int users = 0;
  // Bitmaps still cached when the module unloads (an editor left open by a
  // host that unloads anyway) are given back too, so nothing leaks.
  ~Cache() { release(); }
  void release() {
    for (auto& [id, bitmap] : bitmaps) bitmap->forget();
    bitmaps.clear();
  }
  // The bitmaps stay (the editors' shared looks point at them); their
  // pixels go until the next use.
  void releasePictures() {
    for (auto& [id, bitmap] : bitmaps) bitmap->releasePicture();
  }
};

Cache& cache() {
  static Cache instance;
  return instance;
}

CBitmap* load(int id, bool transparent) {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  auto& bitmaps = cache().bitmaps;
  const auto it = bitmaps.find(id);
  if (it != bitmaps.end()) return it->second;
  auto* bitmap = new CBitmap(id);
  if (transparent) bitmap->setTransparentColor(kMagentaCColor);
  bitmaps.emplace(id, bitmap);
  return bitmap;
}

}  // namespace

CBitmap* BitmapCache::getBitmap(int id) { return load(id, false); }

CBitmap* BitmapCache::getTransparentBitmap(int id) { return load(id, true); }

void BitmapCache::addUser() {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  ++cache().users;
}

void BitmapCache::removeUser() {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  if (cache().users-- != 1) return;
  cache().releasePictures();
  lumo::gui::releaseBitmapProviderKeep();
  // The pictures were most of what the editors took from the heap; what
  // they leave free at its top or in whole pages goes back to the system.
  malloc_trim(0);
}

void BitmapCache::releaseAll() {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  cache().release();
}

int BitmapCache::users() {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  return cache().users;
}

std::size_t BitmapCache::size() {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  return cache().bitmaps.size();
}

bool BitmapCache::contains(int id) {
  const std::lock_guard<std::recursive_mutex> guard(cache().lock);
  return cache().bitmaps.count(id) != 0;
}
