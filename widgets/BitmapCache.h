#pragma once
// The editor's pictures, by resource number, shared by every widget of every
// open editor of the process. A picture is loaded at its first request and
// kept until the last open editor closes (removeUser down to 0); then every
// bitmap gives its pixels back (the bitmaps themselves stay valid and load
// them again when next drawn), so does the pictures' provider with what it
// keeps to draw them, and the freed heap returns to the system. A number
// without a picture gives an empty
// bitmap (0 x 0, draws nothing) that is cached like any other, so the
// failure is not retried.
//
// The cache holds one reference of each bitmap; holders that keep a bitmap
// beyond the cache's life take their own (remember/forget). Pictures are
// asked for on the GUI thread; editors come and go on any thread.

#include <cstddef>

class CBitmap;

class BitmapCache {
 public:
  // The cached bitmap of that number, loaded on first use.
  static CBitmap* getBitmap(int id);
  // As getBitmap; a bitmap this call loads gets magenta as its colour key.
  // A bitmap already cached comes back unchanged, whatever its key.
  static CBitmap* getTransparentBitmap(int id);
  // One more or one less open editor; the step from 1 to 0 releases the pictures.
  static void addUser();
  static void removeUser();
  // Gives back the cache's reference of every bitmap and empties the cache.
  static void releaseAll();

  static int users();
  static std::size_t size();
  static bool contains(int id);
};
