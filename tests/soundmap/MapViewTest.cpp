// The map view and the instrument filter on a private display, with the
// mouse as the user moves it: buttons where the last build put their
// presets, a click that loads its preset, the filter, zoom, morphs on the
// map and the rebuild with its dialogs.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "soundmap/InstSelectorComponent.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBackground.h"
#include "soundmap/MapBuild.h"
#include "soundmap/PresetCache.h"
#include "soundmap/PresetId.h"
#include "soundmap/PresetMapComponent.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/soundmap/SyntheticMouse.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "tests/support/StartedGuiToolkit.h"
#include "tests/support/TestDisplay.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::readBytes;
using lumo::testing::TestDataFolder;

constexpr int kCutoff = lumo::plugin::CUT_OFF;  // a live, continuous parameter
// Bit k of a filter mask stands for category k; bass presets have category 2 and lead presets
// category 3.
constexpr int kBassMask = 1 << 2, kLeadMask = 1 << 3;

// What the browser does with a selection: it loads the preset.
class LoadingSelector : public IPresetSelector {
 public:
  explicit LoadingSelector(ISoundMapSupport& support) : support_(support) {}
  // Records the entry first and then loads the preset its identifier names, so tests can check
  // both what was chosen and what sounds.
  void selectEntry(PresetMapEntry* entry) override {
    selected.push_back(entry);
    support_.loadPresetAt(entry->presetId);
  }
  // The rebuild test counts these calls to see when the window is asked to close.
  void closeBrowser() override { ++closes; }

  std::vector<PresetMapEntry*> selected;
  int closes = 0;

 private:
  ISoundMapSupport& support_;
};

// The library's presets in forward order on one walk and backwards on the
// next: a map that paired its places with presets by a second walk would
// put every preset on another's place.
class ShufflingWalkSupport : public LibrarySoundMapSupport {
 public:
  // The forward order is taken once from the base walk. Each call with −1 starts a new walk and
  // bumps the counter: odd walks run forward, even walks run backwards. Any other id returns its
  // successor in the current order, or −1 when it is last or unknown.
  int32_t nextPresetIndex(int32_t id) override {
    if (forward_.empty())
      for (int32_t i = LibrarySoundMapSupport::nextPresetIndex(-1); i != -1; i = LibrarySoundMapSupport::nextPresetIndex(i))
        forward_.push_back(i);
    if (id == -1) ++walks_;
    // The order is rebuilt on every call, so the answer depends only on walks_ and the id, not on
    // state left over from the previous step.
    std::vector<int32_t> order = forward_;
    if (walks_ % 2 == 0) std::reverse(order.begin(), order.end());
    if (id == -1) return order.empty() ? -1 : order.front();
    const auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() || it + 1 == order.end() ? -1 : *(it + 1);
  }

 private:
  std::vector<int32_t> forward_;
  int walks_ = 0;
};

struct SmallPreset {
  const char* name;
  int subBank;  // 0 "Basses" (Bass), 1 "Leads" (Lead), 2 "Pads" (Pad)
  float cutoff;
  float x, y;   // its place on the map
};

// Five presets, two per family for bass and lead. Pad0's x of 1023 puts its button against the
// right edge.
const std::vector<SmallPreset> kSmallLibrary = {
    {"Bass0", 0, 0.1f, 100, 100}, {"Bass1", 0, 0.2f, 300, 100}, {"Lead0", 1, 0.6f, 100, 700},
    {"Lead1", 1, 0.7f, 300, 700}, {"Pad0", 2, 0.9f, 1023, 900},  // on the map's right edge
};

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.running()) << display.error(); }

  // Writes the small library and a map of it whose cache lists the presets
  // backwards, then opens the support on it.
  void writeSmallMap() {
    library.addBank(0, "Sounds", {"Basses", "Leads", "Pads"});
    // Keeps a running index for each sub-bank, so presets are numbered 0, 1, … within their own
    // sub-bank.
    int next[3] = {};
    for (const SmallPreset& p : kSmallLibrary)
      library.addPreset(0, p.subBank, next[p.subBank]++, p.name, library.sound({{kCutoff, p.cutoff}}));
    // The support is created after the library files are written, so its first walk sees all five
    // presets.
    support = std::make_unique<LibrarySoundMapSupport>();
    PresetMapEntries entries;
    // Places come from the table by preset name, not by walk position, so each entry gets its
    // intended place whatever order the walk takes.
    for (int32_t id = support->nextPresetIndex(-1); id != -1; id = support->nextPresetIndex(id)) {
      const std::string name = support->presetNameAt(id);
      const auto it = std::find_if(kSmallLibrary.begin(), kSmallLibrary.end(),
                                   [&](const SmallPreset& p) { return name == p.name; });
      ASSERT_NE(it, kSmallLibrary.end()) << name;
      PresetMapEntry entry;
      entry.presetId = id;
      entry.category = support->getPresetCategory(id);
      entry.x = it->x;
      entry.y = it->y;
      setEntryText(entry.name, name);
      setEntryText(entry.author, support->getPresetAuthor(id));
      // Inserting at the front reverses the walk order in the cache, so a view that matched
      // buttons to presets by position would go wrong.
      entries.insert(entries.begin(), entry);
    }
    ASSERT_EQ(entries.size(), kSmallLibrary.size());
    // The cache and the background picture are both written, as a finished build leaves them.
    ASSERT_TRUE(writePresetCache(entries, support->getPresetCachePath(), support->getPresetFileSettings()));
    ASSERT_TRUE(writeMapBackground(entries, *support));
  }

  // A linear search by name. When no button matches, the test fails softly and gets nullptr back.
  PresetMapButton* buttonNamed(CPresetMapComponent& map, const std::string& name) {
    for (int i = 0; i < map.buttonCount(); ++i)
      if (name == map.button(i)->entry()->name) return map.button(i);
    ADD_FAILURE() << "no button " << name;
    return nullptr;
  }
  // Reads the cutoff from the program that is live now, which changes when a preset is loaded or
  // morphed.
  float liveCutoff() { return support->getParameterValue(kCutoff, support->getCurrentProgram()); }
  // Returns −1 for names that are not in the table.
  float cutoffOf(const std::string& name) {
    for (const SmallPreset& p : kSmallLibrary)
      if (name == p.name) return p.cutoff;
    return -1.0f;
  }

  lumo::testing::TestDisplay display;
  lumo::testing::StartedGuiToolkit gui;
  TestDataFolder data;
  lumo::testing::GeneratedLibrary library;
  std::unique_ptr<LibrarySoundMapSupport> support;
};

TEST_F(MapViewTest, OpensWithTheButtonsAndPictureOfTheLastBuild) {
  writeSmallMap();
  CPresetMapComponent map(*support);
  EXPECT_EQ(map.getWidth(), 1024);
  EXPECT_EQ(map.getHeight(), 1024);
  ASSERT_EQ(map.buttonCount(), int(kSmallLibrary.size()));
  for (const SmallPreset& p : kSmallLibrary) {
    SCOPED_TRACE(p.name);
    PresetMapButton* button = buttonNamed(map, p.name);
    ASSERT_NE(button, nullptr);
    // A button on the right edge lies whole inside the map.
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(std::min(int(p.x), 1008), int(p.y), 16, 16));
    EXPECT_EQ(button->getTooltip(), p.name);
    // Indexed by sub-bank: Basses have category 2, Leads 3 and Pads 1.
    const int categories[3] = {2, 3, 1};
    EXPECT_EQ(button->category(), categories[p.subBank]);
    EXPECT_TRUE(button->isVisible());
  }
  ASSERT_TRUE(map.background().isValid());
  EXPECT_EQ(map.background().getWidth(), 1024);
  const juce::Image picture = renderComponent(map, "map-view");
  // The background's tint around the Pad preset (green), the plain
  // stretched ground far from every preset.
  const juce::Colour nearPad = picture.getPixelAt(880, 880);
  // The green channel must beat both red and blue near Pad0.
  EXPECT_GT(nearPad.getGreen(), nearPad.getRed());
  EXPECT_GT(nearPad.getGreen(), nearPad.getBlue());
}

TEST_F(MapViewTest, WithoutAMapTheViewIsEmptyAndPlain) {
  LibrarySoundMapSupport empty;
  CPresetMapComponent map(empty);
  EXPECT_EQ(map.buttonCount(), 0);
  EXPECT_FALSE(map.background().isValid());
  const juce::Image picture = renderComponent(map, "map-view-empty");
  // Masking with 0xffffff drops the alpha byte so only the colour of the plain ground is compared.
  EXPECT_EQ(picture.getPixelAt(500, 500).getPixelARGB().getNativeARGB() & 0xffffff, 0xdadae1u);
  SyntheticMouse mouse(map);
  mouse.click({500, 500});  // fewer than two presets: nothing to blend
  EXPECT_EQ(map.filledSlotMask(), 0);
}

// The picture's header damaged to claim 30000 x 30000 pixels: the view
// opens with every button on the plain ground, tells the user, and still
// offers the rebuild.
TEST_F(MapViewTest, ADamagedPictureOpensAsAMapWithoutOne) {
  writeSmallMap();
  const juce::File file = data.file("save").getChildFile("mapBackground.png");
  juce::MemoryBlock bytes;
  ASSERT_TRUE(file.loadFileAsData(bytes));
  auto* header = static_cast<uint8_t*>(bytes.getData());
  // In a PNG, width and height are big-endian 32-bit values at byte offsets 16 and 20. Writing
  // 0x00007530 gives 30000 for each.
  for (int at : {16, 20}) header[at] = 0, header[at + 1] = 0, header[at + 2] = 0x75, header[at + 3] = 0x30;
  ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs installed(dialogs);

  CPresetMapComponent map(*support);
  EXPECT_FALSE(map.background().isValid());
  EXPECT_EQ(map.buttonCount(), int(kSmallLibrary.size()));
  // Exactly one dialog is shown, and it names the damaged picture's file.
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_TRUE(dialogs.shown()[0].text.contains("mapBackground.png"));
  const juce::Image picture = renderComponent(map, "map-view-damaged-picture");
  // Where the Pad tint showed before, the plain ground shows now.
  EXPECT_EQ(picture.getPixelAt(880, 880).getPixelARGB().getNativeARGB() & 0xffffff, 0xdadae1u);
  SyntheticMouse mouse(map);
  // A right click must still open the rebuild menu. It is closed and the queue pumped so no modal
  // component lingers into later tests.
  mouse.click({600, 300}, juce::ModifierKeys::rightButtonModifier);
  EXPECT_TRUE(pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; })) << "the rebuild menu";
  juce::Component::getCurrentlyModalComponent()->exitModalState(0);
  pumpFor(50);
}

TEST_F(MapViewTest, AClickOnAPresetLoadsThatPreset) {
  writeSmallMap();
  CPresetMapComponent map(*support);
  SyntheticMouse mouse(map);
  const float before = liveCutoff();
  // With no selector set, the click must leave the live cutoff unchanged.
  mouse.click(buttonNamed(map, "Lead1")->getBounds().getCentre().toFloat());
  EXPECT_EQ(liveCutoff(), before) << "no selector yet: the click is ignored";

  LoadingSelector selector(*support);
  map.setPresetSelector(&selector);
  // Each click in this order loads a different cutoff (0.7, 0.1, 0.9, 0.2), so a click that loaded
  // nothing would show up.
  for (const char* name : {"Lead1", "Bass0", "Pad0", "Bass1"}) {
    SCOPED_TRACE(name);
    PresetMapButton* button = buttonNamed(map, name);
    mouse.click(button->getBounds().getCentre().toFloat());
    ASSERT_FALSE(selector.selected.empty());
    EXPECT_EQ(selector.selected.back(), button->entry());
    // The live value matches the table within rounding and exactly equals the value in the stored
    // program of that preset.
    EXPECT_NEAR(liveCutoff(), cutoffOf(name), 1e-4f);
    ISoundMapSupport::ProgramRecord stored;
    ASSERT_TRUE(support->readPresetProgram(button->entry()->presetId, stored));
    EXPECT_EQ(support->getParameterValue(kCutoff, stored), liveCutoff());
  }
  EXPECT_EQ(selector.selected.size(), 4u);
}

TEST_F(MapViewTest, PresetsKeepTheirOwnPlacesWhenAnotherWalkOrdersThemOtherwise) {
  // Thirty presets in three families. The shuffling support reverses the walk every other time, so
  // the build's walks see different orders.
  library.addThreeFamilies(30);
  ShufflingWalkSupport shuffling;
  SilentMapBuildMonitor monitor;
  ASSERT_EQ(runMapBuild(shuffling, monitor).outcome, MapBuildOutcome::Completed);
  CPresetMapComponent map(shuffling);
  ASSERT_EQ(map.buttonCount(), 30);

  // Every button names the preset its identifier names, and the families
  // (similar sounds) lie together.
  std::map<std::string, std::vector<const PresetMapEntry*>> families;
  for (int i = 0; i < map.buttonCount(); ++i) {
    const PresetMapEntry* entry = map.button(i)->entry();
    // The name that the identifier leads to must equal the name stored on the entry, so places
    // cannot have been paired with the wrong preset.
    EXPECT_EQ(shuffling.presetNameAt(entry->presetId), entry->name);
    const std::string name = entry->name;
    // The family key is the name up to its first digit.
    families[name.substr(0, name.find_first_of("0123456789"))].push_back(entry);
  }
  ASSERT_EQ(families.size(), 3u);
  double within = 0, between = 0;
  int withinPairs = 0, betweenPairs = 0;
  // Every ordered pair is counted, minus self-pairs. Both sums count each unordered pair twice, so
  // the ratio of means is unchanged.
  for (const auto& [a, first] : families)
    for (const auto& [b, second] : families)
      for (const PresetMapEntry* p : first)
        for (const PresetMapEntry* q : second) {
          if (p == q) continue;
          (a == b ? within : between) += std::hypot(p->x - q->x, p->y - q->y);
          ++(a == b ? withinPairs : betweenPairs);
        }
  EXPECT_LT(within / withinPairs, 0.5 * between / betweenPairs);
  renderComponent(map, "map-view-built");

  // A click on a button loads the very preset it names.
  LoadingSelector selector(shuffling);
  map.setPresetSelector(&selector);
  SyntheticMouse mouse(map);
  for (const auto& [family, members] : families) {
    SCOPED_TRACE(family);
    // The last member of each family is clicked through the button found for that exact entry.
    PresetMapButton* button = map.buttonFor(members.back());
    ASSERT_NE(button, nullptr);
    mouse.click(button->getBounds().getCentre().toFloat());
    ISoundMapSupport::ProgramRecord stored;
    ASSERT_TRUE(shuffling.readPresetProgram(members.back()->presetId, stored));
    // Every parameter of the live program must match the stored program of the clicked preset, not
    // just one.
    const ISoundMapSupport::ProgramRecord live = shuffling.getCurrentProgram();
    for (int p = shuffling.getNextParameterIndex(-1); p != -1; p = shuffling.getNextParameterIndex(p))
      ASSERT_EQ(shuffling.getParameterValue(p, live), shuffling.getParameterValue(p, stored)) << "parameter " << p;
  }
}

// What the browser does with the filter: it hands the mask to the map.
struct FilterToMap : juce::ChangeListener {
  // Registers in the constructor and unregisters in the destructor, so the filter must outlive
  // this object.
  FilterToMap(CInstSelectorComponent& f, CPresetMapComponent& m) : filter(f), map(m) { filter.addChangeListener(this); }
  ~FilterToMap() override { filter.removeChangeListener(this); }
  void changeListenerCallback(juce::ChangeBroadcaster*) override {
    // Each broadcast hands the whole mask to the map. The counter lets tests wait for change
    // messages, which arrive later through the message queue.
    map.applyCategoryFilter(filter.mask());
    ++changes;
  }
  CInstSelectorComponent& filter;
  CPresetMapComponent& map;
  int changes = 0;
};

// Names are sorted so they can be compared against the sorted expected lists whatever the button
// order.
std::vector<std::string> visibleNames(CPresetMapComponent& map) {
  std::vector<std::string> names;
  for (int i = 0; i < map.buttonCount(); ++i)
    if (map.button(i)->isVisible()) names.emplace_back(map.button(i)->entry()->name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(MapViewTest, TheFilterShowsOnlyTheChosenCategoryAndMorphsAmongThem) {
  writeSmallMap();
  CPresetMapComponent map(*support);
  CInstSelectorComponent filter;
  filter.setBounds(0, 0, 128, 336);
  FilterToMap glue(filter, map);
  SyntheticMouse filterMouse(filter);
  // 4095 has the low twelve bits set, so every category starts shown.
  EXPECT_EQ(filter.mask(), 4095);

  struct Step {
    const char* what;
    juce::Component* target;
    juce::ModifierKeys mods;
    int mask;
    std::vector<std::string> shown;
  };
  const auto left = juce::ModifierKeys::leftButtonModifier;
  const auto shiftLeft = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
  // The steps build on each other. Shift-click from all leaves only Lead (8). A plain click
  // toggles Bass on (12). Another toggles Lead off (4). Then "none" gives 0 and "all" gives 4095.
  const std::vector<Step> steps = {
      {"Shift-click on Lead", &filter.toggle(3), shiftLeft, kLeadMask, {"Lead0", "Lead1"}},
      {"click on Bass", &filter.toggle(2), left, kLeadMask | kBassMask, {"Bass0", "Bass1", "Lead0", "Lead1"}},
      {"click on Lead", &filter.toggle(3), left, kBassMask, {"Bass0", "Bass1"}},
      {"none", &filter.noneButton(), left, 0, {}},
      {"all, where none was", &filter.allButton(), left, 4095, {"Bass0", "Bass1", "Lead0", "Lead1", "Pad0"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The count is taken before the click, so the wait below ends only on a change this click
    // caused.
    const int changes = glue.changes;
    filterMouse.click(step.target->getBounds().getCentre().toFloat(), step.mods);
    ASSERT_TRUE(pumpUntil([&] { return glue.changes > changes; }));
    EXPECT_EQ(filter.mask(), step.mask);
    // Each toggle's state must match its own bit of the mask.
    for (int k = 0; k < kCategoryCount; ++k) EXPECT_EQ(filter.toggle(k).getToggleState(), (step.mask >> k & 1) != 0) << k;
    EXPECT_EQ(visibleNames(map), step.shown);
    EXPECT_EQ(filter.noneButton().isVisible(), step.mask != 0) << "\"none\" lies over \"all\" unless it was pressed";
  }
  renderComponent(filter, "instrument-filter");

  // Only Lead shown: a click on the map blends the visible Lead presets only.
  filterMouse.click(filter.toggle(3).getBounds().getCentre().toFloat(), shiftLeft);
  // Waits until both the mask and the map show Lead only before pressing on the map.
  ASSERT_TRUE(pumpUntil([&] { return filter.mask() == kLeadMask && visibleNames(map).size() == 2; }));
  LoadingSelector selector(*support);
  map.setPresetSelector(&selector);
  SyntheticMouse mouse(map);
  mouse.press({600, 400});
  // With only the two lead presets visible, the press fills two slots (bits 0 and 1), both holding
  // lead entries. The cutoff lands between theirs: 0.6 and 0.7, with tolerance.
  EXPECT_EQ(map.filledSlotMask(), 0b0011);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(map.slotEntry(k)->category, 3);
  EXPECT_GT(liveCutoff(), 0.6f - 1e-4f);
  EXPECT_LT(liveCutoff(), 0.7f + 1e-4f);
  mouse.release({600, 400});
}

TEST_F(MapViewTest, DraggingOnTheMapMorphsContinuously) {
  writeSmallMap();
  CPresetMapComponent map(*support);
  map.applyCategoryFilter(kLeadMask);  // Lead0 centred at (108, 708), Lead1 at (308, 708)
  SyntheticMouse mouse(map);
  // The press starts left of Lead0's centre. The drags run x = 120, 134, …, 316, which is 15
  // steps, ending right of Lead1's centre at 308.
  mouse.press({100, 730});
  std::vector<float> path{liveCutoff()};
  for (float x = 120; x <= 316; x += 14) {
    mouse.drag({x, 730});
    path.push_back(liveCutoff());
  }
  mouse.release({316, 730});
  // Each step may not drop the cutoff by more than float noise.
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_GE(path[i], path[i - 1] - 1e-6f) << "step " << i;
  // Start near Lead0 (0.6) and end near Lead1 (0.7), with at least 0.06 of travel between them.
  EXPECT_LT(path.front(), 0.62f);
  EXPECT_GT(path.back(), 0.68f);
  EXPECT_GT(path.back() - path.front(), 0.06f);
  EXPECT_TRUE(map.isTraceShown());
  // Both presets of the morph are highlighted.
  EXPECT_TRUE(buttonNamed(map, "Lead0")->getToggleState());
  EXPECT_TRUE(buttonNamed(map, "Lead1")->getToggleState());
  EXPECT_FALSE(buttonNamed(map, "Bass0")->getToggleState());
  renderComponent(map, "map-view-after-morph");
}

TEST_F(MapViewTest, ZoomScalesPlacesAndButtons) {
  writeSmallMap();
  CPresetMapComponent map(*support);
  struct ZoomCase {
    float zoom;
    int mapSize;
    int buttonSize;
    int edgeCorner;  // x of the button of the preset on the right edge
  };
  // Buttons are 32 pixels at zooms 2 and 3, 16 at zoom 1 and 8 at zoom 0.5. The edge corner is the
  // map size minus the button size, for example 2048 − 32 = 2016. The last case returns the view
  // to zoom 1.
  for (const ZoomCase& c : {ZoomCase{2.0f, 2048, 32, 2016}, ZoomCase{3.0f, 3072, 32, 3040},
                            ZoomCase{0.5f, 512, 8, 504}, ZoomCase{1.0f, 1024, 16, 1008}}) {
    SCOPED_TRACE(c.zoom);
    map.setZoom(c.zoom);
    EXPECT_EQ(map.getWidth(), c.mapSize);
    EXPECT_EQ(map.getHeight(), c.mapSize);
    const PresetMapButton* button = buttonNamed(map, "Lead1");
    // Button corners are int(zoom × place); for example, Lead1 at zoom 0.5 sits at (150, 350).
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(int(c.zoom * 300), int(c.zoom * 700), c.buttonSize, c.buttonSize));
    EXPECT_EQ(button->zoom(), c.zoom);
    EXPECT_EQ(buttonNamed(map, "Pad0")->getBounds(),
              juce::Rectangle<int>(c.edgeCorner, int(c.zoom * 900), c.buttonSize, c.buttonSize));
  }
}

// The map holds many buttons in layers of a few hundred; what the user sees
// and clicks must still follow the entries' order: a later preset lies on
// top of an earlier one at its place, and clicks beside every button reach
// the map itself.
TEST_F(MapViewTest, AMapOfManyPresetsStacksAndTakesClicksInEntryOrder) {
  constexpr int kPresets = 700;
  constexpr int kBelow = 3, kAbove = 650;  // in different layers, at one place
  support = std::make_unique<LibrarySoundMapSupport>();
  PresetMapEntries entries(kPresets);
  for (int i = 0; i < kPresets; ++i) {
    PresetMapEntry& e = entries[std::size_t(i)];
    // Hundreds fall into successive sub-banks, so all 700 identifiers differ.
    e.presetId = packPresetId(0, i / 100, i % 100);
    e.category = i == kBelow ? 3 : 2;  // a red lead under blue basses
    // A grid of 30 per row at 34-pixel spacing, starting at y 100. Entry 3 lies at (102, 100), and
    // entry 650, moved next, would have been at (680, 814).
    e.x = float(i % 30 * 34);
    e.y = float(i / 30 * 34 + 100);
    setEntryText(e.name, "P" + std::to_string(i));
  }
  entries[kAbove].x = entries[kBelow].x;
  entries[kAbove].y = entries[kBelow].y;
  // Only the cache is written, so the view opens without a background picture.
  ASSERT_TRUE(writePresetCache(entries, support->getPresetCachePath(), support->getPresetFileSettings()));

  CPresetMapComponent map(*support);
  ASSERT_EQ(map.buttonCount(), kPresets);
  LoadingSelector selector(*support);
  map.setPresetSelector(&selector);
  struct MapClicks : juce::MouseListener {
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    int downs = 0;
  } mapClicks;
  // With nested events off, this listener counts only presses that land on the map itself, not on
  // its buttons.
  map.addMouseListener(&mapClicks, false);
  SyntheticMouse mouse(map);

  const juce::Point<float> shared = map.button(kBelow)->getBounds().getCentre().toFloat();
  mouse.click(shared);
  ASSERT_EQ(selector.selected.size(), 1u);
  // Both buttons cover the point; the later entry must take the click.
  EXPECT_EQ(selector.selected.back(), &map.entries()[kAbove]);
  mouse.click(map.button(10)->getBounds().getCentre().toFloat());  // in the lowest layer
  ASSERT_EQ(selector.selected.size(), 2u);
  EXPECT_EQ(selector.selected.back(), &map.entries()[10]);
  EXPECT_EQ(mapClicks.downs, 0);
  // The point lies above the grid, which starts at y 100, so no button covers it.
  mouse.click({1020.0f, 40.0f});  // beside every button
  EXPECT_EQ(mapClicks.downs, 1);
  EXPECT_EQ(selector.selected.size(), 2u);
  map.removeMouseListener(&mapClicks);

  // Painted: the blue bass lies on the red lead.
  const juce::Image picture = renderComponent(map, "map-view-many");
  const juce::Colour top = picture.getPixelAt(int(shared.x), int(shared.y));
  // The later entry's blue must be painted over the earlier entry's red.
  EXPECT_GT(top.getBlue(), top.getRed()) << top.toDisplayString(false);
}

TEST_F(MapViewTest, ButtonsTakeTheirCategorysShapeAndShowHoverAndSelection) {
  auto paint = [](int category, bool over, bool on) {
    // A button with no entry is enough for painting. It draws into a transparent 16 × 16 image, so
    // unpainted pixels keep zero alpha.
    PresetMapButton button(nullptr, category);
    button.setToggleState(on, juce::dontSendNotification);
    juce::Image picture(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(picture);
    button.paintButton(g, over, false);
    return picture;
  };
  // Four pixels that tell the six shapes apart: the top-left corner, the
  // bottom-left corner, the top middle and a point near the top-left.
  struct ShapeCase {
    int category;
    const char* shape;
    std::array<bool, 4> filled;  // at (1, 1), (1, 13), (8, 3), (2, 2)
  };
  const std::array<juce::Point<int>, 4> probes = {{{1, 1}, {1, 13}, {8, 3}, {2, 2}}};
  for (const ShapeCase& c : {ShapeCase{7, "square", {true, true, true, true}},
                             ShapeCase{11, "flat rectangle", {false, false, false, false}},
                             ShapeCase{4, "diamond", {false, false, true, false}},
                             ShapeCase{0, "circle", {false, false, true, true}},
                             ShapeCase{2, "triangle down", {true, false, true, true}},
                             ShapeCase{3, "triangle up", {false, true, true, false}}}) {
    SCOPED_TRACE(c.shape);
    const juce::Image picture = paint(c.category, false, false);
    for (std::size_t i = 0; i < probes.size(); ++i)
      EXPECT_EQ(picture.getPixelAt(probes[i].x, probes[i].y).getAlpha() > 0, c.filled[i]) << probes[i].toString();
    // The centre is filled for every shape.
    EXPECT_GT(picture.getPixelAt(8, 8).getAlpha(), 0);
  }
  EXPECT_EQ(paint(7, true, false).getPixelAt(8, 8), juce::Colours::white) << "hovered buttons are white";
  // Column 0 at mid-height samples the outline, unselected and then selected.
  const juce::Colour outline = paint(7, false, false).getPixelAt(0, 8);
  const juce::Colour selected = paint(7, false, true).getPixelAt(0, 8);
  EXPECT_EQ(outline.getRed(), outline.getGreen()) << "grey outline";
  EXPECT_GT(selected.getRed(), 200);
  EXPECT_LT(selected.getGreen(), 60) << "a button toggled on has a red outline";
}

juce::Component* modalNow() { return juce::Component::getCurrentlyModalComponent(); }
juce::AlertWindow* alertNamed(const juce::String& title) {
  // Returns the current modal component only when it is an alert window with this title, so waits
  // can tell the two alerts apart.
  auto* alert = dynamic_cast<juce::AlertWindow*>(modalNow());
  return alert != nullptr && alert->getName() == title ? alert : nullptr;
}

TEST_F(MapViewTest, RebuildAsksFirstAndClosesTheWindowAfterwards) {
  writeSmallMap();
  const juce::File cache = data.file("save").getChildFile("presetCache.dat");
  const std::string before = readBytes(cache);
  CPresetMapComponent map(*support);
  LoadingSelector selector(*support);
  map.setPresetSelector(&selector);
  SyntheticMouse mouse(map);

  // Right-click, wait for the menu, choose its item with the keyboard, then wait for the
  // confirmation alert. Returns false when either wait times out.
  auto chooseRebuild = [&] {
    mouse.click({600, 300}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(map.filledSlotMask(), 0) << "a right click does not morph";
    if (!pumpUntil([] { return modalNow() != nullptr; })) return false;
    // The menu's only item, "Rebuild map...", chosen with the keyboard.
    modalNow()->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    modalNow()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    return pumpUntil([] { return alertNamed("Rebuild Preset Map") != nullptr; });
  };

  ASSERT_TRUE(chooseRebuild());
  // Result 0 stands for Cancel here. Afterwards nothing may stay modal, the window must not close
  // and the cache must stay byte-identical.
  alertNamed("Rebuild Preset Map")->exitModalState(0);  // Cancel
  pumpFor(200);
  EXPECT_EQ(modalNow(), nullptr);
  EXPECT_EQ(selector.closes, 0);
  EXPECT_EQ(readBytes(cache), before);

  ASSERT_TRUE(chooseRebuild());
  // Result 1 stands for OK. The rebuild runs until the completion alert appears, and the window
  // closes only after that alert is dismissed.
  alertNamed("Rebuild Preset Map")->exitModalState(1);  // OK
  ASSERT_TRUE(pumpUntil([] { return alertNamed("Rebuild complete") != nullptr; }));
  EXPECT_EQ(selector.closes, 0) << "the window closes after the user read the message";
  alertNamed("Rebuild complete")->exitModalState(1);
  ASSERT_TRUE(pumpUntil([&] { return selector.closes == 1; }));
  // The rebuilt cache differs from the reversed one written by writeSmallMap and still reads back
  // all five presets.
  EXPECT_NE(readBytes(cache), before) << "the new map is written (in the library's own order)";
  EXPECT_EQ(readSoundMapEntries(*support).size(), kSmallLibrary.size());
}

}  // namespace
}  // namespace lumo::soundmap
