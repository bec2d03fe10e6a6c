// The instrument's GUI interface: the preset-modified filter, delivery under
// the full parameter index, the page switch, the button looks and the
// process-wide look tables (shared, released with the last interface).

#include <gtest/gtest.h>

#include <vector>

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/artwork/Artwork.h"
#include "editor/tables/LookTables.h"
#include "tests/editor/support/EditorFixture.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/BitmapCache.h"

namespace lumo::editor::test {
namespace {

// Test receptor that records only the ids it hears, in arrival order; values are dropped, so
// assertions count deliveries per id.
struct Heard : AParameterReceptor {
  std::vector<int> ids;
  void parameterChanged(int id, float value) override { ids.push_back(id); }
};

// Records every page it is told of, repeats included, so two identical setPage calls leave two
// entries.
struct Pages : PageChangedListener {
  std::vector<int> pages;
  void pageChanged(int page) override { pages.push_back(page); }
};

TEST(LumoBrakVGuiInterface, ThePresetModifiedFilterSkipsPerformanceSyncArmAndEditorOnlyIds) {
  struct Case {
    int id;
    bool marks;
  };
  // Each id is paired with whether one change to it must raise the modified count by exactly one;
  // 99999 lies past every other id listed and must mark nothing.
  const Case cases[] = {{26, true},   {0, true},    {47, true},   {105, true},  {165, true},  {234, true},
                        {12, false},  {107, false}, {116, false}, {151, false}, {166, false}, {167, false},
                        {186, false}, {187, false}, {197, false}, {199, false}, {209, false}, {211, false},
                        {221, false}, {223, false}, {233, false}, {235, false}, {254, false}, {99999, false}};
  LumoBrakVGuiInterface gui;
  ModifiedMarks marks;
  // Dispatched before any listener is set, so the per-case deltas below start from a count of
  // zero.
  gui.dispatchParameterChange(26, 0.5f);
  EXPECT_EQ(marks.marked, 0) << "no listener: nothing but the receptors";
  gui.setPresetModifListener(&marks);
  for (const Case& c : cases) {
    // Comparing against the count before each dispatch keeps every case independent of the ones
    // ahead of it.
    const int before = marks.marked;
    gui.dispatchParameterChange(c.id, 0.5f);
    EXPECT_EQ(marks.marked - before, c.marks ? 1 : 0) << "id " << c.id;
  }
  // A learn-state dispatch precedes the unmodified notice; only the single clear afterwards is
  // checked.
  gui.dispatchLearnState(26, 1.0f);
  gui.notifyPresetUnmodified();
  EXPECT_EQ(marks.cleared, 1);
}

TEST(LumoBrakVGuiInterface, ChangesReachTheReceptorsOfTheirFullIndexAndOtherThreadsWaitForTheGuiThread) {
  LumoBrakVGuiInterface gui;
  ModifiedMarks marks;
  gui.setPresetModifListener(&marks);
  Heard five, hundredFive;
  gui.registerReceptor(5, &five);
  gui.registerReceptor(105, &hundredFive);
  // Dispatched on the test's own thread, the change reaches only the receptor registered under
  // 105, not the one under 5.
  gui.dispatchParameterChange(105, 0.3f);
  EXPECT_TRUE(five.ids.empty());
  EXPECT_EQ(hundredFive.ids, std::vector<int>{105});
  // Fifty changes from another thread reach no widget: after the join the receptor still holds one
  // id and the mark count stays at 1.
  std::thread automation([&] {
    for (int i = 0; i < 50; ++i) gui.dispatchParameterChange(105, i / 50.0f);
  });
  automation.join();
  EXPECT_EQ(hundredFive.ids.size(), 1u) << "nothing reaches a widget off the GUI thread";
  EXPECT_EQ(marks.marked, 1);
  // Draining the pending changes delivers once for all fifty: ids grows from 1 to 2 and marked
  // from 1 to 2.
  gui.deliverPendingChanges();
  EXPECT_EQ(hundredFive.ids.size(), 2u) << "the latest value, once";
  EXPECT_EQ(marks.marked, 2);
  // Both receptors are unregistered with the same id and pointer they were registered under,
  // before the locals go out of scope.
  gui.unregisterReceptor(5, &five);
  gui.unregisterReceptor(105, &hundredFive);
}

TEST(LumoBrakVGuiInterface, SetPageTellsTheListenerEvenWithoutAChangeAndGetPageIsZeroWithoutAPanel) {
  LumoBrakVGuiInterface gui;
  Pages pages;
  gui.setPageChangedListener(&pages);
  EXPECT_EQ(gui.getPage(), 0);
  // The same page set twice notifies twice; getPage read 0 before any panel existed.
  gui.setPage(1);
  gui.setPage(1);
  EXPECT_EQ(pages.pages, (std::vector<int>{1, 1}));
}

TEST(LumoBrakVGuiInterface, TheLookTablesAreSharedAndGoWithTheLastInterface) {
  // Artwork and one bitmap-cache user are set up first and the user is removed at the end,
  // bracketing every interface the test creates.
  lumo::artwork::installArtwork();
  BitmapCache::addUser();
  {
    auto first = std::make_unique<LumoBrakVGuiInterface>();
    auto second = std::make_unique<LumoBrakVGuiInterface>();
    const KnobDescriptor* cutoff = LumoBrakVGuiInterface::getKnobDescriptor(43);
    EXPECT_EQ(cutoff->frameWidth, 42);
    EXPECT_EQ(cutoff->frameCount, 64);
    EXPECT_EQ(LumoBrakVGuiInterface::getKnobDescriptor(52)->doubleClickTime, 500);
    EXPECT_FLOAT_EQ(LumoBrakVGuiInterface::getKnobDescriptor(52)->doubleClickValue, 0.6f);
    EXPECT_FALSE(LumoBrakVGuiInterface::getKnobDescriptor(72)->circularAllowed);
    EXPECT_TRUE(LumoBrakVGuiInterface::getKnobDescriptor(74)->transparent);
    EXPECT_TRUE(LumoBrakVGuiInterface::getSwitchDescriptor(33)->reversed);
    EXPECT_EQ(LumoBrakVGuiInterface::getSwitchDescriptor(39)->clickMode, 1);
    EXPECT_EQ(LumoBrakVGuiInterface::getSliderDescriptor(0)->steps, 5);
    const ButtonDescriptor* track = first->buttonLookAt(14);
    EXPECT_EQ(track->width, 19);
    EXPECT_EQ(track->height, 19);
    // Destroying one of two interfaces keeps the tables, and the knob descriptor keeps its
    // address; only the second reset releases them.
    first.reset();
    EXPECT_TRUE(LumoBrakVGuiInterface::tablesBuilt()) << "another interface still lives";
    EXPECT_EQ(LumoBrakVGuiInterface::getKnobDescriptor(43), cutoff);
    second.reset();
    EXPECT_FALSE(LumoBrakVGuiInterface::tablesBuilt());
  }
  // A new interface after the release builds the tables again, so the static lookups answer once
  // more.
  LumoBrakVGuiInterface again;
  EXPECT_EQ(LumoBrakVGuiInterface::getKnobDescriptor(43)->frameHeight, 41) << "rebuilt with the same content";
  BitmapCache::removeUser();
}

TEST(LumoBrakVGuiInterface, TheRoutingChoicesEndWithOffAndTheTrackListsLeaveOutTheEnvelopeTimes) {
  LumoBrakVGuiInterface gui;
  const ChoiceDescriptor* sources = LumoBrakVGuiInterface::getChoiceDescriptor(0);
  // Sixteen sources: the last, labelled Off, carries value 12, while entry 12 carries 13, so
  // position and value differ.
  ASSERT_EQ(sources->count(), 16);
  EXPECT_EQ(sources->labelAt(15), "Off");
  EXPECT_EQ(sources->valueAt(15), 12);
  EXPECT_EQ(sources->valueAt(12), 13);
  const ChoiceDescriptor* destinations = LumoBrakVGuiInterface::getChoiceDescriptor(1);
  // Thirty-six destinations, with Off last at value 32.
  ASSERT_EQ(destinations->count(), 36);
  EXPECT_EQ(destinations->labelAt(35), "Off");
  EXPECT_EQ(destinations->valueAt(35), 32);
  // Tracks 9 to 12 each get a 30-entry list; values 13–15 and 17–19 give -1 from indexOfValue,
  // while 16, 20 and 32 are found.
  for (int track = 9; track <= 12; ++track) {
    const ChoiceDescriptor* reduced = LumoBrakVGuiInterface::getChoiceDescriptor(track);
    EXPECT_EQ(reduced->count(), 30);
    for (int gone : {13, 14, 15, 17, 18, 19}) EXPECT_EQ(reduced->indexOfValue(gone), -1) << gone;
    for (int kept : {16, 20, 32}) EXPECT_GE(reduced->indexOfValue(kept), 0) << kept;
  }
  const ChoiceDescriptor* quantise = LumoBrakVGuiInterface::getChoiceDescriptor(5);
  ASSERT_EQ(quantise->count(), 8);
  EXPECT_EQ(quantise->labelAt(7), "/2");
  EXPECT_EQ(quantise->valueAt(7), 7);
  // Seventeen channel entries: Omni first, then labels up to 16.
  const ChoiceDescriptor* channels = LumoBrakVGuiInterface::getChoiceDescriptor(4);
  EXPECT_EQ(channels->count(), 17);
  EXPECT_EQ(channels->labelAt(0), "Omni");
  EXPECT_EQ(channels->labelAt(16), "16");
}

}  // namespace
}  // namespace lumo::editor::test
