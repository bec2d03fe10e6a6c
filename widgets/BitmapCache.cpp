#include "widgets/BitmapCache.h"

#include <map>

#include "platform/gui/CBitmap.h"

namespace {

struct Cache {
  std::map<int, CBitmap*> bitmaps;
  int users = 0;
  // Bitmaps still cached when the module unloads (an editor left open by a
  // host that unloads anyway) are given back too, so nothing leaks.
  ~Cache() { release(); }
  void release() {
    for (auto& [id, bitmap] : bitmaps) bitmap->forget();
    bitmaps.clear();
  }
};

Cache& cache() {
  static Cache instance;
  return instance;
}

CBitmap* load(int id, bool transparent) {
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

void BitmapCache::addUser() { ++cache().users; }

void BitmapCache::removeUser() {
  if (cache().users-- == 1) releaseAll();
}

void BitmapCache::releaseAll() { cache().release(); }

int BitmapCache::users() { return cache().users; }

std::size_t BitmapCache::size() { return cache().bitmaps.size(); }

bool BitmapCache::contains(int id) { return cache().bitmaps.count(id) != 0; }
