// The editor base: window size, open and close, idle redraws, keys, the
// process-wide knob mode and the headless requests our hosts send through
// the plug-in's dispatcher.

#include <gtest/gtest.h>

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/HeadlessEditor.h"
#include "tests/platform/gui/PixelProbe.h"
#include "tests/platform/gui/ProbeView.h"

using namespace lumo::gui::test;
using namespace lumo::vst2;

namespace {

// The frame's background; as 8-bit channels 60, 70, 80 are 0x3C, 0x46, 0x50, which is why the
// render test expects 0xFF3C4650 away from the probe view.
constexpr CColor kPanel(60, 70, 80);

// An editor whose open builds a 120 by 80 frame holding a red ProbeView from 20,20 to 40,40 that
// accepts keys, and whose close drops both pointers so that a reopen starts fresh.
class ProbeEditor : public AEffGUIEditor {
 public:
  // effEditGetRect reports rect, so it is set here, before any open, because a host may ask for
  // the size first.
  explicit ProbeEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    rect.right = 120;
    rect.bottom = 80;
  }
  bool open(void* ptr) override {
    // The base open runs before the frame exists; with the null ptr these tests pass, the frame is
    // not embedded.
    AEffGUIEditor::open(ptr);
    frame = new CFrame(CRect(0, 0, 120, 80), ptr, this);
    frame->setBackgroundColor(kPanel);
    view = new ProbeView(CRect(20, 20, 40, 40), kRedCColor);
    view->takesKeys = true;
    frame->addView(view);
    return true;
  }
  void close() override {
    // forget releases the frame, and clearing frame is what makes getFrame() return null after
    // effEditClose.
    frame->forget();
    frame = nullptr;
    view = nullptr;
    AEffGUIEditor::close();
  }
  ProbeView* view = nullptr;
};

class SilentEffect : public AudioEffectX {
 public:
  SilentEffect() : AudioEffectX(nullptr, 1, 1) {}
  void processReplacing(float**, float**, VstInt32) override {}
};

struct Editor : ::testing::Test {
  SilentEffect effect;
  // Built before the constructor body hands it to the effect through setEditor.
  ProbeEditor* editor = new ProbeEditor(&effect);  // the effect owns and deletes it
  void setEditor() { effect.setEditor(editor); }
  Editor() { setEditor(); }
  VstIntPtr request(VstIntPtr command, void* data) {
    // Headless requests travel as effVendorSpecific, with the selector as index and the command as
    // value; render answers 0 while no editor is open.
    return effect.dispatcher(effVendorSpecific, kHeadlessEditorSelector, command, data, 0.0f);
  }
  // Declared before picture, so pixels.data() is already valid when picture is built from it.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(120 * 80, 0);
  HeadlessPicture picture{120, 80, pixels.data()};
};

TEST_F(Editor, OpensHeadlessWithoutAWindowAndClosesAgain) {
  ERect* r = nullptr;
  ASSERT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &r, 0.0f), 1);
  EXPECT_EQ(r->right, 120);
  EXPECT_EQ(r->bottom, 80);
  EXPECT_EQ(request(kHeadlessRender, &picture), 0);  // nothing open yet
  EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1);
  EXPECT_TRUE(editor->isOpen());
  EXPECT_FALSE(editor->getFrame()->isEmbedded());
  effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(editor->getFrame(), nullptr);
  EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1);
  EXPECT_NE(editor->getFrame(), nullptr);
}

TEST_F(Editor, TheHeadlessPictureAndMouseRequestsReachTheFrame) {
  effect.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
  ASSERT_EQ(request(kHeadlessRender, &picture), 1);
  // Point 30,30 lies inside the red view, and point 5,5 is plain panel.
  EXPECT_EQ(pixels[30 * 120 + 30], 0xFFFF0000u);
  EXPECT_EQ(pixels[5 * 120 + 5], 0xFF3C4650u);
  HeadlessMouseEvent down{HeadlessMouseEvent::Down, 25, 26, kLButton, 0.0f};
  HeadlessMouseEvent up{HeadlessMouseEvent::Up, 26, 27, kLButton, 0.0f};
  HeadlessMouseEvent wheel{HeadlessMouseEvent::Wheel, 30, 30, 0, 3.0f};
  EXPECT_EQ(request(kHeadlessMouse, &down), 1);
  EXPECT_EQ(request(kHeadlessMouse, &up), 1);
  EXPECT_EQ(request(kHeadlessMouse, &wheel), 1);
  EXPECT_EQ(editor->view->events, (std::vector<std::string>{"down 25,26 2", "up 26,27 2", "wheel 3"}));
  // A smaller buffer gets the overlap.
  std::vector<std::uint32_t> small(10 * 10, 0);
  HeadlessPicture part{10, 10, small.data()};
  EXPECT_EQ(request(kHeadlessRender, &part), 1);
  EXPECT_EQ(small[9 * 10 + 9], 0xFF3C4650u);
}

TEST_F(Editor, IdleRedrawsWhatChangedAndKeysReachTheViews) {
  effect.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
  // The first idle after opening draws everything once; the second redraws the view only because
  // setDirty marked it.
  effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(editor->view->draws, 1);
  editor->view->setDirty();
  effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(editor->view->draws, 2);
  // 'a' is 97; takesKeys makes the view's onKeyDown return 1, which the dispatcher passes back.
  EXPECT_EQ(effect.dispatcher(effEditKeyDown, 'a', 0, nullptr, 0.0f), 1);
  EXPECT_EQ(editor->view->events.back(), "key 97");
}

TEST_F(Editor, TheKnobModeIsKeptForTheWholeProcess) {
  EXPECT_EQ(effect.dispatcher(effSetEditKnobMode, 0, 2, nullptr, 0.0f), 1);
  EXPECT_EQ(AEffGUIEditor::knobMode(), 2);
  EXPECT_EQ(editor->getKnobMode(), 2);
  // The mode is a static of AEffGUIEditor, so it is set back to 0 here to keep it from reaching
  // later tests.
  effect.dispatcher(effSetEditKnobMode, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(AEffGUIEditor::knobMode(), 0);
}

}  // namespace
