// The Sound MAP button's side of the window seam: a window made on the first
// toggle, shown and hidden by the next ones, the button following its
// visibility, the preset handed over only while it is visible, and closing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/toolbar/SMToolbarSupport.h"
#include "platform/gui/COnOffButton.h"

namespace {

// Counters live outside the window, so the test can still read how many windows were made, deleted
// and prepared for deletion after the support has dropped one.
struct FakeWindowLog {
  int made = 0;
  int deleted = 0;
  int preparedForDeletion = 0;
  std::vector<int> shownPresets;
};

// setVisible reports each change to whatever listener was set, so the button follows visibility
// only through that path; the preset log and the counters go to the shared FakeWindowLog.
class FakeSoundMapWindow : public ISoundMapWindow {
 public:
  explicit FakeSoundMapWindow(FakeWindowLog& log) : log_(log) { ++log_.made; }
  ~FakeSoundMapWindow() override { ++log_.deleted; }
  void setListener(ISoundMapWindowListener* listener) override { listener_ = listener; }
  void setVisible(bool visible) override {
    visible_ = visible;
    if (listener_ != nullptr) listener_->soundMapVisibilityChanged(visible);
  }
  bool isVisible() const override { return visible_; }
  void showPreset(int32_t bank, int32_t subBank, int32_t preset) override {
    // A preset is logged as one number, bank * 100 + subBank * 10 + preset: (1, 2, 3) gives 123
    // and (0, 0, 1) gives 1. This stays unambiguous only while subBank and preset are below 10.
    log_.shownPresets.push_back(bank * 100 + subBank * 10 + preset);
  }
  void prepareForDeletion() override { ++log_.preparedForDeletion; }
  // The window's own close box hides it.
  void closeBox() { setVisible(false); }

 private:
  FakeWindowLog& log_;
  ISoundMapWindowListener* listener_ = nullptr;
  bool visible_ = false;
};

class SoundMapButtonTest : public ::testing::Test {
 protected:
  SoundMapButtonTest() { support.setSoundMapButton(button); }
  // The button is taken from the support before forget() is called on it, so the support never
  // holds a pointer to a forgotten button.
  ~SoundMapButtonTest() override {
    support.setSoundMapButton(nullptr);
    button->forget();
  }
  // Each window made is also recorded in `last` before ownership passes to the support. The test
  // can then reach the window the support owns, but `last` is valid only until the support deletes
  // that window.
  SMToolbarSupport::WindowFactory factory() {
    return [this] {
      auto window = std::make_unique<FakeSoundMapWindow>(log);
      last = window.get();
      return window;
    };
  }
  FakeWindowLog log;
  FakeSoundMapWindow* last = nullptr;
  COnOffButton* button = new COnOffButton(CRect(0, 0, 37, 24), nullptr, 243, nullptr);
  SMToolbarSupport support;
};

TEST_F(SoundMapButtonTest, TogglesShowAndHideOneWindowAndTheButtonFollows) {
  support.setPendingPreset(1, 2, 3);
  support.toggleWindow(factory());
  EXPECT_EQ(log.made, 1);
  EXPECT_EQ(button->getValue(), 1.0f);
  support.showPendingPreset();
  EXPECT_EQ(log.shownPresets, std::vector<int>{123});
  support.showPendingPreset();  // shown once
  EXPECT_EQ(log.shownPresets.size(), 1u);

  support.toggleWindow(factory());
  EXPECT_EQ(log.made, 1) << "the same window comes and goes";
  EXPECT_EQ(button->getValue(), 0.0f);
  support.setPendingPreset(0, 0, 1);
  support.showPendingPreset();
  EXPECT_EQ(log.shownPresets.size(), 1u) << "nothing is shown to a hidden window";
  support.toggleWindow(factory());
  support.showPendingPreset();
  EXPECT_EQ(log.shownPresets, (std::vector<int>{123, 1}));

  // The close box goes through setVisible(false), so the listener turns the button off while the
  // support keeps the hidden window.
  last->closeBox();
  EXPECT_EQ(button->getValue(), 0.0f);
  EXPECT_TRUE(support.hasSoundMapWindow());

  support.closeWindow();
  EXPECT_FALSE(support.hasSoundMapWindow());
  EXPECT_EQ(log.deleted, 1);
  support.toggleWindow(factory());
  EXPECT_EQ(log.made, 2) << "a closed window is made anew";
  // Of the two deletions, only the one through destroyWindow() is expected to call
  // prepareForDeletion; closeWindow() deletes without it, hence 2 deleted and 1 prepared.
  support.destroyWindow();
  EXPECT_EQ(log.deleted, 2);
  EXPECT_EQ(log.preparedForDeletion, 1);
  EXPECT_EQ(button->getValue(), 0.0f);
}

TEST_F(SoundMapButtonTest, WithoutAWindowToHaveTheButtonGoesBackOff) {
  button->setValue(1.0f);  // the click switched it on
  // The factory yields an empty pointer, as when no window can be made.
  support.toggleWindow([] { return std::unique_ptr<ISoundMapWindow>(); });
  EXPECT_FALSE(support.hasSoundMapWindow());
  EXPECT_EQ(button->getValue(), 0.0f);
}

TEST_F(SoundMapButtonTest, TheSupportGoingTakesItsWindowWithIt) {
  {
    // The window is owned by this local support, so leaving the scope deletes it.
    SMToolbarSupport leaving;
    leaving.toggleWindow(factory());
    EXPECT_EQ(log.made, 1);
  }
  EXPECT_EQ(log.deleted, 1);
}

}  // namespace
