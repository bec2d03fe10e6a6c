// The parameter bridge: the receptor registry, changes from the GUI thread
// and from other threads, receptors that go away, the look tables, the
// instrument facade, and the round trips user -> plug-in and host -> widget.

#include <gtest/gtest.h>

#include <thread>

#include "editor/tables/LookTables.h"
#include "tests/widgets/support/WidgetBench.h"
#include "widgets/AKnob.h"

using namespace lumo::widgets::test;

namespace {

struct Recorder final : AParameterReceptor {
  explicit Recorder(std::string name, std::vector<std::string>* heard) : name(std::move(name)), heard(heard) {}
  void parameterChanged(int id, float value) override {
    // std::to_string prints six decimals and substr keeps four characters, so 0.25 logs as "0.25"
    // and 1.0 as "1.00".
    heard->push_back(name + " " + std::to_string(id) + " " + std::to_string(value).substr(0, 4));
    if (onChange) onChange();
  }
  void parameterChangedInt(int id, int value) override {
    heard->push_back(name + " int " + std::to_string(id) + " " + std::to_string(value));
  }
  void learnStateChanged(float state) override { heard->push_back(name + " learn"); }
  std::string name;
  std::vector<std::string>* heard;
  // When set, it runs inside the change callback, which lets a test act during a dispatch.
  std::function<void()> onChange;
};

TEST(GuiInterface, ReceptorsHearTheirIdInRegistrationOrder) {
  GuiInterface gui;
  std::vector<std::string> heard;
  Recorder a("a", &heard), b("b", &heard), other("other", &heard);
  gui.registerReceptor(7, &a);
  gui.registerReceptor(8, &other);
  gui.registerReceptor(7, &b);
  // The registry keeps duplicates and their order, so 'a' hears id 7 twice, once before and once
  // after 'b'.
  gui.registerReceptor(7, &a);  // twice: heard twice
  gui.dispatchParameterChange(7, 0.25f);
  gui.dispatchParameterChangeInt(8, 3);
  gui.dispatchLearnState(7, 1.0f);
  gui.dispatchParameterChange(99, 1.0f);  // nobody: nothing
  EXPECT_EQ(heard, (std::vector<std::string>{"a 7 0.25", "b 7 0.25", "a 7 0.25", "other int 8 3", "a learn",
                                             "b learn", "a learn"}));
  heard.clear();
  // Removes only the first matching pair, so the later 'a' still hears id 7, after 'b'.
  gui.unregisterReceptor(7, &a);  // the first pair only
  gui.unregisterReceptor(7, &other);  // not registered there: nothing
  gui.dispatchParameterChange(7, 0.5f);
  EXPECT_EQ(heard, (std::vector<std::string>{"b 7 0.50", "a 7 0.50"}));
}

TEST(GuiInterface, AReceptorThatGoesAwayIsNeverHeardAgain) {
  GuiInterface gui;
  std::vector<std::string> heard;
  {
    Recorder gone("gone", &heard);
    gui.registerReceptor(3, &gone);
    gui.registerReceptor(4, &gone);
    // registrationCount counts both ids. Destroying the receptor takes it off both, leaving the
    // interface with none.
    EXPECT_EQ(gone.registrationCount(), 2);
  }
  EXPECT_EQ(gui.receptorCount(), 0);
  gui.dispatchParameterChange(3, 1.0f);
  EXPECT_TRUE(heard.empty());

  // A receptor that deletes another one while hearing the same change.
  auto* victim = new Recorder("victim", &heard);
  Recorder killer("killer", &heard);
  // The killer deletes the victim during the same dispatch. The victim, registered after the
  // killer, is then never called.
  killer.onChange = [&] {
    delete victim;
    victim = nullptr;
  };
  gui.registerReceptor(5, &killer);
  gui.registerReceptor(5, victim);
  gui.dispatchParameterChange(5, 1.0f);
  EXPECT_EQ(heard, std::vector<std::string>{"killer 5 1.00"});
}

TEST(GuiInterface, AnInterfaceThatGoesFirstLetsItsReceptorsKnow) {
  std::vector<std::string> heard;
  Recorder survivor("survivor", &heard);
  {
    GuiInterface gui;
    gui.registerReceptor(1, &survivor);
  }
  // When the interface is destroyed its receptors' counts drop to 0.
  EXPECT_EQ(survivor.registrationCount(), 0);
}

TEST(GuiInterface, ChangesFromOtherThreadsWaitForTheGuiThreadAndKeepTheLatestValue) {
  GuiInterface gui;
  std::vector<std::string> heard;
  Recorder r("r", &heard);
  gui.registerReceptor(10, &r);
  gui.registerReceptor(11, &r);
  // Changes sent from this thread are queued. The later 0.3 replaces 0.2 for id 10, and delivery
  // here does nothing.
  std::thread automation([&] {
    gui.dispatchParameterChange(11, 0.1f);
    gui.dispatchParameterChange(10, 0.2f);
    gui.dispatchParameterChange(10, 0.3f);
    gui.dispatchParameterChangeInt(10, 4);
    gui.deliverPendingChanges();  // not the GUI thread: delivers nothing
  });
  automation.join();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(gui.hasPendingChanges());
  gui.deliverPendingChanges();
  // Delivered in this order: the latest float for 10, the float for 11, then the int for 10. A
  // second delivery has nothing left.
  EXPECT_EQ(heard, (std::vector<std::string>{"r 10 0.30", "r 11 0.10", "r int 10 4"}));
  heard.clear();
  gui.deliverPendingChanges();
  EXPECT_TRUE(heard.empty());

  // A change made on the GUI thread afterwards is newer than one still waiting.
  std::thread([&] { gui.dispatchParameterChange(10, 0.9f); }).join();
  gui.dispatchParameterChange(10, 0.6f);
  gui.deliverPendingChanges();
  EXPECT_EQ(heard, std::vector<std::string>{"r 10 0.60"});
}

struct ButtonTable : GuiInterface {
  int fills = 0;
  CBitmap* image = new CBitmap(juce::Image(juce::Image::RGB, 20, 40, true));
  ~ButtonTable() override { image->forget(); }
  // fills counts the calls. The table gets two entries.
  void fillButtonTable() override {
    ++fills;
    buttonLooks_.emplace_back(image, -1, -1);
    buttonLooks_.emplace_back(nullptr, 10, 10);
  }
};

TEST(GuiInterface, ALookTableIsFilledAtItsFirstRequestOnly) {
  ButtonTable gui;
  const ButtonDescriptor* first = gui.buttonLookAt(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->height, 20);
  EXPECT_EQ(gui.buttonLookAt(1)->width, 10);
  EXPECT_EQ(gui.buttonLookAt(0), first);
  EXPECT_EQ(gui.fills, 1);
  // An empty knob table is filled again at each request and still answers nullptr.
  EXPECT_EQ(gui.knobLookAt(0), nullptr);  // an empty table: its fill runs each time, nothing comes
}

TEST(InstrumentInterface, ForwardsToThePlugInAndKnowsTheHostByItsVendorString) {
  FakePlugin plugin;
  TestInstrument instrument(&plugin);
  struct Case {
    const char* vendor;
    int type;
  };
  // The host type is matched on a prefix of the vendor string, with case counting. An empty string
  // gives kOtherHost.
  const Case cases[] = {
      {"", InstrumentInterface::kOtherHost},  // the host does not answer
      {"CorvaneAudioUnit", InstrumentInterface::kCorvaneAudioUnitHost},
      {"ProToolsAndMore", InstrumentInterface::kProToolsHost},  // a prefix is enough
      {"protools", InstrumentInterface::kOtherHost},            // case counts
      {"Image-Line", InstrumentInterface::kImageLineHost},
      {"FXpansion Audio", InstrumentInterface::kFxpansionHost},
      {"DigitalPerformer", InstrumentInterface::kDigitalPerformerHost},
      {"Logic Pro X", InstrumentInterface::kLogicHost},
      {"Corvane Plexitone", InstrumentInterface::kPlexitoneHost},
      {"Some Other Host", InstrumentInterface::kOtherHost},
  };
  for (const Case& c : cases) {
    plugin.hostVendor = c.vendor;
    EXPECT_EQ(instrument.getHostType(), c.type) << c.vendor;
  }
  InstrumentInterface& base = instrument;
  // The qualified call runs the base version, which answers kLinearKnobs.
  EXPECT_EQ(base.InstrumentInterface::getKnobMode(), InstrumentInterface::kLinearKnobs);

  plugin.store(5, 0.75f);
  float value = 0.0f;
  bool flag = true;
  // Reads the value and clears the flag.
  instrument.getParameterWithFlag(5, &value, &flag);
  EXPECT_FLOAT_EQ(value, 0.75f);
  EXPECT_FALSE(flag);
  plugin.names[5] = "Chorus Speed";
  EXPECT_STREQ(instrument.getParameterName(5), "Chorus Speed");
  EXPECT_STREQ(instrument.getParameterDisplay(5), "0.75");
  // The plug-in logs a note-off as a note with velocity 0, and automation values with four
  // decimals.
  instrument.noteOn(60, 100, 1);
  instrument.noteOff(60, 1);
  instrument.setParameter(2, 0.5f);
  instrument.beginEdit(2);
  instrument.endEdit(2);
  EXPECT_EQ(plugin.calls(), (std::vector<std::string>{"note 60 100", "note 60 0", "automate 2 0.5000", "begin 2",
                                                       "end 2"}));
}

// ---- round trips through the headless editor ----

struct RoundTrip : ::testing::Test {
  WidgetBench bench;
  CBitmap* strip = new CBitmap(juce::Image(juce::Image::RGB, 42, 41 * 64, true));
  KnobDescriptor look{strip, 42, 41, 64, false};
  ~RoundTrip() override { strip->forget(); }
};

TEST_F(RoundTrip, AKnobTheUserDragsSetsItsParameterBetweenBeginAndEndEdit) {
  auto* knob = bench.add(new AKnob(&look, &bench.instrument, 26, -1, true), 200, 200);
  // 32 pixels up gives 32/128 = 0.25, frame 0.25 x 64 = 16. Every call between begin and end is an
  // automate of id 26.
  bench.drag(CPoint(220, 220), CPoint(220, 188));  // 32 pixels up
  EXPECT_FLOAT_EQ(bench.plugin.value(26), 0.25f);
  const auto calls = bench.plugin.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "begin 26");
  EXPECT_EQ(calls.back(), "end 26");
  for (std::size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].rfind("automate 26 ", 0), 0u) << calls[i];
  EXPECT_EQ(knob->getFrameIndex(), 16);
}

TEST_F(RoundTrip, AHostChangeOnAnotherThreadMovesTheKnobAtTheNextIdle) {
  auto* knob = bench.add(new AKnob(&look, &bench.instrument, 26, -1, true), 200, 200);
  bench.render();
  // The change is made off the GUI thread, so the knob keeps frame 0 until render() delivers it.
  // Value 1 then shows the last frame, 63.
  std::thread host([&] { bench.plugin.setParameter(26, 1.0f); });
  host.join();
  EXPECT_EQ(knob->getFrameIndex(), 0);  // nothing touched the widget off the GUI thread
  bench.render();
  EXPECT_EQ(knob->getFrameIndex(), 63);
  EXPECT_TRUE(bench.root->isClean());
  // The same change from the GUI thread (the editor's own) shows at once.
  bench.plugin.setParameter(26, 0.5f);
  EXPECT_EQ(knob->getFrameIndex(), 32);
}

}  // namespace
