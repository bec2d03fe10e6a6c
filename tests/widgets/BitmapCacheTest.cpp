// The process-wide bitmap cache: one load per picture while editors exist,
// colour keys, empty pictures, pictures given back after the last editor.

#include <gtest/gtest.h>

#include <map>

#include "platform/gui/BitmapResources.h"
#include "platform/gui/CBitmap.h"
#include "widgets/BitmapCache.h"

namespace {

// Pictures for a few resource numbers; counts how often each is asked for.
struct CountingPictures : ::testing::Test {
  // Counts how often the provider was asked for each resource number. Tests compare these counts
  // to tell a first read from a repeat read, such as a picture read again after it was given back.
  std::map<int, int> loads;
  int providerForgot = 0;  // times the provider was told to drop what it keeps
  CountingPictures() {
    BitmapCache::releaseAll();
    // The provider returns an empty image for 4500. For any other number it returns an RGB picture
    // 20 high and 10 + id % 7 wide, so 3001 (3001 % 7 = 5) comes back 15 wide.
    lumo::gui::setBitmapProvider({[this](int id) {
                                    ++loads[id];
                                    if (id == 4500) return juce::Image();
                                    return juce::Image(juce::Image::RGB, 10 + id % 7, 20, true);
                                  },
                                  [this] { ++providerForgot; }});
  }
  // Tests leave the user count at 2 or at -1, so it is walked back to zero from either side. The
  // provider is then cleared so that nothing later calls lambdas that captured this fixture.
  ~CountingPictures() override {
    BitmapCache::releaseAll();
    while (BitmapCache::users() > 0) BitmapCache::removeUser();
    while (BitmapCache::users() < 0) BitmapCache::addUser();
    lumo::gui::setBitmapProvider({});
  }
};

TEST_F(CountingPictures, APictureIsReadAtItsFirstUseOnceAndItsKeyIsSetOnlyByTheCallThatCachesIt) {
  // getBitmap hands back a bitmap without reading it. The read happens only when its size is first
  // asked for.
  CBitmap* plain = BitmapCache::getBitmap(2001);
  EXPECT_EQ(loads[2001], 0) << "nothing read before the bitmap is used";
  // Asking for a keyed bitmap under a number already cached plain gives the same object and leaves
  // its key at the default. The reverse holds for 8000: the key set by its first, keyed request
  // stays when it is later asked for plain.
  EXPECT_EQ(BitmapCache::getTransparentBitmap(2001), plain);
  EXPECT_EQ(plain->getTransparentColor(), kDefaultTransparentCColor);
  CBitmap* keyed = BitmapCache::getTransparentBitmap(8000);
  EXPECT_EQ(keyed->getTransparentColor(), kMagentaCColor);
  EXPECT_EQ(BitmapCache::getBitmap(8000), keyed);
  EXPECT_EQ(keyed->getTransparentColor(), kMagentaCColor);
  // The size queries trigger the reads. Each picture is read once, however many calls touched it.
  plain->getWidth();
  plain->getHeight();
  keyed->getWidth();
  EXPECT_EQ(loads[2001], 1);
  EXPECT_EQ(loads[8000], 1);
}

TEST_F(CountingPictures, HighNumbersLoadTheirLowSixteenBitsAndAMissingPictureIsCachedEmpty) {
  // 99000 is above 65535, so the picture read is 99000 − 65536 = 33464. That is also the bitmap's
  // resource id.
  CBitmap* learn = BitmapCache::getBitmap(99000);
  EXPECT_EQ(learn->getResourceId(), 33464);
  EXPECT_TRUE(learn->isLoaded());
  EXPECT_EQ(loads[33464], 1);
  // The empty picture from the provider is kept as a 0×0 bitmap. Later requests return it without
  // asking the provider again.
  CBitmap* missing = BitmapCache::getBitmap(4500);
  EXPECT_EQ(missing->getWidth(), 0);
  EXPECT_EQ(missing->getHeight(), 0);
  EXPECT_EQ(BitmapCache::getBitmap(4500), missing);
  EXPECT_EQ(loads[4500], 1);
  EXPECT_TRUE(BitmapCache::contains(4500));
}

TEST_F(CountingPictures, PicturesStayWhileAnEditorIsOpenAndGoAfterTheLastWhileTheBitmapsStayValid) {
  // Two users stand for two open editors. Pictures are given back only on the step from one user
  // to none, not from two to one.
  BitmapCache::addUser();
  BitmapCache::addUser();
  CBitmap* first = BitmapCache::getBitmap(3001);
  CBitmap* keyed = BitmapCache::getTransparentBitmap(3003);
  ASSERT_TRUE(first->isLoaded() && keyed->isLoaded());
  BitmapCache::removeUser();
  EXPECT_TRUE(first->holdsPicture());
  EXPECT_EQ(providerForgot, 0);
  BitmapCache::removeUser();
  EXPECT_FALSE(first->holdsPicture());
  EXPECT_FALSE(keyed->holdsPicture());
  EXPECT_EQ(providerForgot, 1) << "the provider drops what it kept to draw them";
  // The same bitmaps (a look table may still point at them) load again when used.
  BitmapCache::addUser();  // a third editor
  // After the release the same object is handed out. Reading its width loads the picture a second
  // time, so the count for 3001 becomes 2.
  EXPECT_EQ(BitmapCache::getBitmap(3001), first);
  EXPECT_EQ(first->getWidth(), 10 + 3001 % 7);
  EXPECT_EQ(loads[3001], 2);
  EXPECT_EQ(keyed->getTransparentColor(), kMagentaCColor) << "the colour key survives";
  BitmapCache::removeUser();
}

TEST_F(CountingPictures, ReleasingEverythingGivesTheCachesReferencesBack) {
  CBitmap* first = BitmapCache::getBitmap(3001);
  // The cache holds one reference and the test adds one, giving 2. releaseAll drops only the
  // cache's reference, so the bitmap lives on until the test's forget.
  first->remember();
  EXPECT_EQ(first->getNbReference(), 2);
  BitmapCache::releaseAll();
  EXPECT_EQ(BitmapCache::size(), 0u);
  EXPECT_EQ(first->getNbReference(), 1);
  first->forget();
}

TEST_F(CountingPictures, OnlyTheStepFromOneEditorToNoneReleases) {
  // Two requests for one number make one entry. No user was added, so the count starts at 0.
  BitmapCache::getBitmap(3002);
  CBitmap* bitmap = BitmapCache::getBitmap(3002);
  ASSERT_TRUE(bitmap->isLoaded());
  BitmapCache::removeUser();  // from 0 to -1: nothing to release
  // Dropping below zero releases nothing: release happens only on the step from 1 to 0, so the
  // picture is still held.
  EXPECT_EQ(BitmapCache::users(), -1);
  EXPECT_TRUE(bitmap->holdsPicture());
}

}  // namespace
