// The "Sound MAP" window as a user drives it, on a private display with
// clicks sent through the window: the browsing history, failed loads, zoom,
// the category filter, snapshots, the list's sorting, and the window's
// window shown, hidden, closed and destroyed by its owner.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presets/BankLibrary.h"
#include "soundmap/MapLookAndFeel.h"
#include "soundmap/PresetBrowser.h"
#include "soundmap/PresetBrowserWindow.h"
#include "soundmap/SoundMapWindow.h"
#include "tests/soundmap/BrowserTestSupport.h"
#include "tests/support/TestDataFolder.h"
#include "tests/support/StartedGuiToolkit.h"
#include "tests/support/TestDisplay.h"

namespace lumo::soundmap {
namespace {

using testing::BrowserLibrary;
using testing::click;
using testing::pump;
using testing::RecordingSupport;
using testing::ToolbarStandIn;

class PresetBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.running()) << display.error();
    BrowserLibrary{library};
    support = std::make_unique<RecordingSupport>();
    SilentMapBuildMonitor monitor;
    ASSERT_EQ(runMapBuild(*support, monitor).outcome, MapBuildOutcome::Completed);
    toolbar.toggle(*support);
    ASSERT_NE(toolbar.window, nullptr);
    pump();
  }
  void TearDown() override { toolbar.destroy(); }

  PresetBrowser& browser() { return toolbar.browser(); }
  PresetMapEntry* entry(const std::string& name) {
    for (PresetMapEntry& e : browser().entries())
      if (name == e.name) return &e;
    std::string known;
    for (const PresetMapEntry& e : browser().entries()) known += std::string(" [") + e.name + "]";
    ADD_FAILURE() << "no entry " << name << " among" << known;
    return nullptr;
  }
  std::string nameOf(const PresetMapEntry* e) const { return e != nullptr ? e->name : "(none)"; }
  std::vector<std::string> names(const std::vector<PresetMapEntry*>& entries) const {
    std::vector<std::string> out;
    for (const PresetMapEntry* e : entries) out.push_back(nameOf(e));
    return out;
  }
  // The cutoff of the sound the instrument plays now.
  float playedCutoff() { return support->getParameterValue(lumo::plugin::CUT_OFF, support->getCurrentProgram()); }

  void clickBar(const juce::String& identifier, juce::ModifierKeys modifiers = {}) {
    juce::Button* button = browser().bar().buttonFor(identifier);
    ASSERT_NE(button, nullptr) << identifier;
    click(*button, modifiers);
    pump();  // the bar's message reaches the browser through the message loop
  }
  void clickRow(const std::string& name) {
    if (browser().view() != PresetBrowser::View::List) clickBar("SL");
    PresetListComponent& list = browser().list();
    for (int row = 0; row < list.rowCount(); ++row) {
      if (list.entryAtRow(row) != entry(name)) continue;
      juce::TableListBox& table = list.table();
      table.scrollToEnsureRowIsOnscreen(row);
      click(table, table.getRowPosition(row, true).getCentre());
      return;
    }
    ADD_FAILURE() << name << " is not in the list";
  }
  void clickZoomKey(int index) {
    click(browser().zoomButton(index));
    pump();
  }
  // What the zoom slider's text box shows.
  juce::String sliderText() {
    for (juce::Component* child : browser().zoomSlider().getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child)) return label->getText();
    return "(no text box)";
  }
  // The top-level alert box of that title, if one is up.
  static juce::AlertWindow* alertBox(const juce::String& title) {
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
      if (auto* box = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
        if (box->getName() == title) return box;
    return nullptr;
  }

  lumo::testing::TestDisplay display;
  lumo::testing::StartedGuiToolkit gui;
  lumo::testing::TestDataFolder data;
  lumo::testing::GeneratedLibrary library;
  std::unique_ptr<RecordingSupport> support;
  ToolbarStandIn toolbar;
};

TEST_F(PresetBrowserTest, HistoryFollowsPicksAndTheArrows) {
  clickZoomKey(3);  // the whole map in view
  ASSERT_EQ(browser().list().rowCount(), BrowserLibrary::kPresets);

  struct Step {
    const char* pick;    // a preset name ("map:" on the map, else in the list), or "<" / ">"
    const char* loaded;  // what that loads, or null when nothing happens
    const char* current;
    std::vector<std::string> back;
    std::vector<std::string> forward;
  };
  const Step steps[] = {
      {"map:Bass1", "Bass1", "Bass1", {}, {}},
      {"map:Pad4", "Pad4", "Pad4", {"Bass1"}, {}},
      {"map:Lead6", "Lead6", "Lead6", {"Bass1", "Pad4"}, {}},
      {"<", "Pad4", "Pad4", {"Bass1"}, {"Lead6"}},
      {"<", "Bass1", "Bass1", {}, {"Lead6", "Pad4"}},
      {"<", nullptr, "Bass1", {}, {"Lead6", "Pad4"}},  // the key is disabled
      {">", "Pad4", "Pad4", {"Bass1"}, {"Lead6"}},
      {"Bass2", "Bass2", "Bass2", {"Bass1", "Pad4"}, {}},  // a new pick drops the way forward
      {"Bass2", nullptr, "Bass2", {"Bass1", "Pad4"}, {}},   // the shown preset again
      {">", nullptr, "Bass2", {"Bass1", "Pad4"}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.pick) + " -> " + step.current);
    const std::size_t loadsBefore = support->loads.size();
    const std::string pick = step.pick;
    if (pick == "<" || pick == ">")
      clickBar(pick);
    else if (pick.rfind("map:", 0) == 0)
      click(*browser().map().buttonFor(entry(pick.substr(4))));
    else
      clickRow(pick);

    if (step.loaded != nullptr) {
      ASSERT_EQ(support->loads.size(), loadsBefore + 1);
      EXPECT_EQ(support->loads.back(), entry(step.loaded)->presetId);
    } else {
      EXPECT_EQ(support->loads.size(), loadsBefore);
    }
    EXPECT_EQ(nameOf(browser().currentEntry()), step.current);
    EXPECT_EQ(names(browser().backHistory()), step.back);
    EXPECT_EQ(names(browser().forwardHistory()), step.forward);
    EXPECT_EQ(browser().bar().buttonFor("<")->isEnabled(), !step.back.empty());
    EXPECT_EQ(browser().bar().buttonFor(">")->isEnabled(), !step.forward.empty());
    EXPECT_EQ(browser().bar().presetNameField().getText().toStdString(), step.current);
    EXPECT_EQ(browser().list().selectedEntry(), entry(step.current));
    EXPECT_FLOAT_EQ(playedCutoff(), BrowserLibrary::cutoffOf(step.current));
  }
}

TEST_F(PresetBrowserTest, APresetThatDidNotLoadIsNotShown) {
  clickBar("SL");
  clickRow("Bass1");
  clickRow("Bass2");
  const int notices = support->presetNotices;
  support->failing = {entry("Pad4")->presetId, entry("Bass1")->presetId};

  clickRow("Pad4");  // a pick in the list
  EXPECT_EQ(support->loads.back(), entry("Pad4")->presetId);
  clickBar("<");  // a step back
  EXPECT_EQ(support->loads.back(), entry("Bass1")->presetId);

  EXPECT_EQ(nameOf(browser().currentEntry()), "Bass2");
  EXPECT_EQ(names(browser().backHistory()), std::vector<std::string>{"Bass1"});
  EXPECT_TRUE(browser().forwardHistory().empty());
  EXPECT_EQ(browser().list().selectedEntry(), entry("Bass2"));
  const int selectedRow = browser().list().table().getSelectedRow();
  EXPECT_EQ(browser().list().entryAtRow(selectedRow), entry("Bass2"));
  EXPECT_EQ(browser().bar().presetNameField().getText(), "Bass2");
  EXPECT_EQ(support->presetNotices, notices);
  EXPECT_FLOAT_EQ(playedCutoff(), 0.2f);

  support->failing.clear();  // the same pick works once the preset loads
  clickRow("Pad4");
  EXPECT_EQ(nameOf(browser().currentEntry()), "Pad4");
  EXPECT_EQ(names(browser().backHistory()), (std::vector<std::string>{"Bass1", "Bass2"}));
}

TEST_F(PresetBrowserTest, ZoomKeysStepAndStayWithinHalfToFive) {
  ASSERT_DOUBLE_EQ(browser().zoom(), 1.0);
  juce::Viewport& view = browser().mapViewport();
  view.setViewPosition(0, 0);
  clickZoomKey(1);  // from 1 to 2: the centre of the view stays the centre
  EXPECT_EQ(view.getViewPosition(), juce::Point<int>(view.getViewWidth() / 2, view.getViewHeight() / 2));

  enum { kOut, kIn, kActual, kFit };
  const struct {
    int key;
    double zoom;
    const char* text;
  } cases[] = {{kIn, 3.0, "3.00"},   {kIn, 4.0, "4.00"},     {kIn, 5.0, "5.00"}, {kIn, 5.0, "5.00"},
               {kActual, 1.0, "1.00"}, {kOut, 0.5, "0.50"}, {kOut, 0.5, "0.50"}, {kIn, 1.5, "1.50"},
               {kFit, 0.5, "0.50"}};
  for (const auto& c : cases) {
    clickZoomKey(c.key);
    EXPECT_DOUBLE_EQ(browser().zoom(), c.zoom);
    EXPECT_EQ(sliderText(), c.text);
    const int mapSize = int(1024 * c.zoom);
    EXPECT_EQ(view.getViewedComponent()->getWidth(), mapSize);
    EXPECT_LE(view.getViewPositionX(), std::max(0, mapSize - view.getViewWidth()));
  }
}

TEST_F(PresetBrowserTest, TheCategoryFilterLeavesOnlyThatCategoryInMapAndList) {
  clickBar("SL");
  clickRow("Lead6");
  CInstSelectorComponent& filter = browser().categoryFilter();
  const auto shift = juce::ModifierKeys::shiftModifier;
  const struct {
    const char* what;
    juce::Button* button;
    juce::ModifierKeys modifiers;
    std::vector<std::string> shown;
  } cases[] = {
      {"Shift+Bass", &filter.toggle(2), shift, {"Bass1", "Bass2", "Bass3"}},
      {"Shift+Pad", &filter.toggle(1), shift, {"Pad4", "Pad5"}},
      {"Lead", &filter.toggle(3), {}, {"Pad4", "Pad5", "Lead6", "Lead7"}},
      {"none", &filter.noneButton(), {}, {}},
      {"all", &filter.allButton(), {}, {"Bass1", "Bass2", "Bass3", "Pad4", "Pad5", "Lead6", "Lead7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    click(*c.button, c.modifiers);
    pump();  // the filter's change reaches the browser through the message loop
    std::vector<std::string> rows;
    for (int row = 0; row < browser().list().rowCount(); ++row) rows.push_back(browser().list().entryAtRow(row)->name);
    EXPECT_EQ(rows, c.shown);
    std::vector<std::string> onMap;
    for (int i = 0; i < browser().map().buttonCount(); ++i)
      if (browser().map().button(i)->isVisible()) onMap.push_back(browser().map().button(i)->entry()->name);
    EXPECT_EQ(onMap, c.shown);
  }
  // Back to every category, the shown preset's row is selected again.
  EXPECT_EQ(browser().list().entryAtRow(browser().list().table().getSelectedRow()), entry("Lead6"));

  // With Bass alone, a lead the tool bar reports shows on the map again.
  click(filter.toggle(2), shift);
  pump();
  ASSERT_FALSE(browser().map().buttonFor(entry("Lead7"))->isVisible());
  browser().showPresetById(entry("Lead7")->presetId);
  EXPECT_TRUE(browser().map().buttonFor(entry("Lead7"))->isVisible());
  EXPECT_TRUE(browser().map().buttonFor(entry("Lead7"))->getToggleState());
}

TEST_F(PresetBrowserTest, TheListSortsByItsHeaders) {
  clickBar("SL");
  clickRow("Pad4");
  clickBar("FN");  // Pad 4 in memory #2
  clickRow("Bass2");
  clickBar("FW");  // Bass 2 in memory #1
  juce::TableHeaderComponent& header = browser().list().table().getHeader();
  const auto rows = [&] {
    std::vector<std::string> out;
    for (int row = 0; row < browser().list().rowCount(); ++row) out.push_back(browser().list().entryAtRow(row)->name);
    return out;
  };
  const auto clickHeader = [&](int column) {
    click(header, header.getColumnPosition(header.getIndexOfColumnId(column, true)).getCentre());
    pump();
  };
  clickHeader(PresetListComponent::kNameColumn);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Bass1", "Bass2", "Bass3", "Lead6", "Lead7", "Pad4", "Pad5"}));
  clickHeader(PresetListComponent::kNameColumn);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Pad5", "Pad4", "Lead7", "Lead6", "Bass3", "Bass2", "Bass1"}));
  clickHeader(PresetListComponent::kSnapColumn);  // presets in no memory first, then #1, #2
  EXPECT_EQ(rows(), (std::vector<std::string>{"Bass1", "Bass3", "Pad5", "Lead6", "Lead7", "Bass2", "Pad4"}));
  EXPECT_EQ(browser().list().snapText(*entry("Pad4")), "*2");
  EXPECT_EQ(browser().list().snapText(*entry("Bass2")), "*1");
  EXPECT_EQ(browser().list().snapText(*entry("Lead6")), "  ");
}

TEST_F(PresetBrowserTest, SnapshotsStoreRecallAndOpenTheMorpher) {
  clickBar("SL");
  clickRow("Bass1");
  clickBar("FN");  // an empty memory stores the shown preset
  EXPECT_EQ(browser().snapshot(PresetBrowser::kNorth), entry("Bass1"));
  EXPECT_EQ(browser().bar().buttonFor("FN")->getTooltip(),
            "Load preset from snapshot memory #2 (press \"Shift\" key to save)");

  clickRow("Pad4");
  const auto back = browser().backHistory();
  clickBar("FN");  // a filled one loads its preset, the histories stay
  EXPECT_EQ(support->loads.back(), entry("Bass1")->presetId);
  EXPECT_EQ(browser().currentEntry(), entry("Bass1"));
  EXPECT_EQ(browser().backHistory(), back);

  clickRow("Lead6");
  clickBar("FN", juce::ModifierKeys::shiftModifier);  // Shift stores over it
  EXPECT_EQ(browser().snapshot(PresetBrowser::kNorth), entry("Lead6"));
  EXPECT_EQ(browser().currentEntry(), entry("Lead6"));

  clickBar("SMo");  // one memory is not enough
  juce::AlertWindow* box = alertBox("Not Enough Snapshots");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(browser().view(), PresetBrowser::View::List);
  box->exitModalState(0);
  pump();

  clickBar("FE");
  EXPECT_EQ(browser().countSnapshots(), 2);
  clickBar("SMo");
  EXPECT_EQ(browser().view(), PresetBrowser::View::Morpher);
  clickBar("SM");
  EXPECT_EQ(browser().view(), PresetBrowser::View::Map);
  EXPECT_TRUE(browser().mapViewport().isVisible());
  EXPECT_FALSE(browser().list().isVisible());
}

TEST_F(PresetBrowserTest, TheToolbarShowsHidesClosesAndDestroysTheWindow) {
  PresetBrowserWindow* first = &toolbar.window->window();
  EXPECT_TRUE(first->isOnDesktop());
  EXPECT_EQ(first->getPosition(), juce::Point<int>(SoundMapWindow::kScreenX, SoundMapWindow::kScreenY));
  EXPECT_EQ(first->getName(), "Sound MAP");
  EXPECT_EQ(browser().getWidth(), PresetBrowser::kWidth);
  EXPECT_EQ(toolbar.told, std::vector<bool>{true});

  browser().showPresetById(entry("Bass1")->presetId);
  toolbar.toggle(*support);  // hidden, state kept
  EXPECT_FALSE(toolbar.window->isVisible());
  toolbar.setPendingPreset(entry("Pad5")->presetId);  // the tool bar's preset changed meanwhile
  toolbar.showPendingPreset();
  EXPECT_EQ(browser().currentEntry(), entry("Bass1"));

  toolbar.toggle(*support);  // the same window again
  EXPECT_EQ(&toolbar.window->window(), first);
  toolbar.showPendingPreset();
  EXPECT_EQ(browser().currentEntry(), entry("Pad5"));
  EXPECT_EQ(names(browser().backHistory()), std::vector<std::string>{"Bass1"});
  EXPECT_TRUE(support->loads.empty());  // both were already playing

  // A preset chosen in the "All" bank is the same sound: the map shows its
  // entry and the bar names it.
  BankLibrary& lib = support->library();
  const int32_t all = lib.realBankCount();
  int32_t inAll = -1;
  for (int32_t s = 0; s < lib.getSubBankCount(all); ++s)
    for (int32_t i = 0; i < lib.getPresetCount(all, s); ++i)
      if (lib.getPresetName(all, s, i) == "Lead6") inAll = packPresetId(all, s, i);
  ASSERT_GE(inAll, 0);
  ASSERT_NE(inAll, entry("Lead6")->presetId);
  toolbar.setPendingPreset(inAll);
  toolbar.showPendingPreset();
  EXPECT_EQ(browser().currentEntry(), entry("Lead6"));
  EXPECT_EQ(browser().bar().presetNameField().getText(), "Lead6");

  first->closeButtonPressed();  // the title bar's close only hides
  EXPECT_EQ(&toolbar.window->window(), first);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(toolbar.told, (std::vector<bool>{true, false, true, false}));

  // The close asked for from inside the browser (after a map rebuild): the
  // tool bar deletes its window at once; what the user sees goes at once,
  // the rest once the browser's callback has returned.
  toolbar.toggle(*support);
  juce::Component::SafePointer<PresetBrowserWindow> closing(first);
  support->onClose = [&] { toolbar.close(); };
  bool returned = false;
  juce::MessageManager::callAsync([&] {
    PresetBrowser& inside = toolbar.browser();
    inside.closeBrowser();
    EXPECT_NE(closing.getComponent(), nullptr);  // still there while its callback runs
    EXPECT_FALSE(closing->isVisible());
    returned = true;
  });
  pump();
  EXPECT_TRUE(returned);
  EXPECT_EQ(toolbar.window, nullptr);
  EXPECT_EQ(closing.getComponent(), nullptr);

  toolbar.toggle(*support);  // a fresh window starts with nothing shown
  ASSERT_NE(toolbar.window, nullptr);
  EXPECT_EQ(browser().currentEntry(), nullptr);
  juce::Component::SafePointer<PresetBrowserWindow> second(&toolbar.window->window());
  toolbar.destroy();  // the editor closes: gone at once
  EXPECT_EQ(second.getComponent(), nullptr);
  EXPECT_EQ(toolbar.window, nullptr);
}

TEST_F(PresetBrowserTest, TheWindowAsAUserSeesIt) {
  clickBar("SL");
  clickRow("Pad4");
  clickBar("FN");
  PresetBrowserWindow& window = toolbar.window->window();
  const juce::Image list = window.createComponentSnapshot(window.getLocalBounds());
  // The bar shows the preset's name in green; the shown preset's row is
  // drawn light on the dark list, its text dark.
  const juce::Rectangle<int> nameField = window.getLocalArea(&browser().bar(), juce::Rectangle<int>(87, 7, 137, 19));
  int green = 0;
  for (int x = nameField.getX(); x < nameField.getRight(); ++x)
    for (int y = nameField.getY(); y < nameField.getBottom(); ++y)
      green += list.getPixelAt(x, y).getGreen() > 200 && list.getPixelAt(x, y).getRed() < 60;
  EXPECT_GT(green, 20);
  PresetListComponent& listView = browser().list();
  const juce::Rectangle<int> row = window.getLocalArea(
      &listView.table(), listView.table().getRowPosition(listView.table().getSelectedRow(), true));
  EXPECT_EQ(list.getPixelAt(row.getX() + 200, row.getY() + 1).getARGB(), kMapLight.getARGB());
  const juce::Rectangle<int> other = row.translated(0, row.getHeight());
  EXPECT_EQ(list.getPixelAt(other.getX() + 200, other.getY() + 1).getARGB(), kMapDark.getARGB());

  // LUMO_PICTURES=<folder> keeps the pictures for a look.
  if (const char* folder = std::getenv("LUMO_PICTURES")) {
    const juce::File dir(folder);
    dir.createDirectory();
    const auto save = [&](const juce::Image& image, const char* name) {
      juce::FileOutputStream out(dir.getChildFile(name));
      out.setPosition(0);
      out.truncate();
      juce::PNGImageFormat().writeImageToStream(image, out);
    };
    save(list, "soundmap-list.png");
    clickBar("SM");
    save(window.createComponentSnapshot(window.getLocalBounds()), "soundmap-map.png");
  }
}

}  // namespace
}  // namespace lumo::soundmap
