// The looks of the controls: derived sizes, colour keys, defaults and the
// choice queries.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/gui/CFontDesc.h"
#include "widgets/ADisplayStyle.h"
#include "widgets/ChoiceDescriptor.h"
#include "widgets/WidgetDescriptors.h"

namespace {

// Makes a CBitmap and releases it with forget. Copying is deleted so the same bitmap is never
// forgotten twice.
struct Bitmap {
  explicit Bitmap(int w, int h) : bitmap(new CBitmap(juce::Image(juce::Image::RGB, w, h, true))) {}
  ~Bitmap() { bitmap->forget(); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  CBitmap* bitmap;
  CBitmap* operator->() const { return bitmap; }
};

TEST(ButtonDescriptor, TakesItsSizeFromTheImageWhenAskedAndKeysItMagenta) {
  Bitmap image(40, 60), overlay(40, 30), disabled(40, 30);
  // With -1, -1 the size comes from the image: width 40 and height 60 / 2 = 30. The frame offset
  // of frame 1 is therefore one frame height down. Image and overlay are keyed magenta; the
  // disabled picture keeps the default key.
  const ButtonDescriptor fromImage(image.bitmap, -1, -1, overlay.bitmap, disabled.bitmap);
  EXPECT_EQ(fromImage.width, 40);
  EXPECT_EQ(fromImage.height, 30);
  EXPECT_EQ(fromImage.frameOffset(1), 30);
  EXPECT_EQ(image->getTransparentColor(), kMagentaCColor);
  EXPECT_EQ(overlay->getTransparentColor(), kMagentaCColor);
  EXPECT_EQ(disabled->getTransparentColor(), kDefaultTransparentCColor);
  // Without an image, the given size is used, so frame 1 starts 10 down.
  const ButtonDescriptor noImage(nullptr, 10, 10);
  EXPECT_EQ(noImage.width, 10);
  EXPECT_EQ(noImage.frameOffset(1), 10);
}

TEST(SwitchDescriptor, HasADisabledFrameOnlyWhenTheStripIsTallerThanItsPositions) {
  struct Case {
    int stripHeight;
    bool disabledFrame;
  };
  // Three positions of 20 make 60 rows. A strip of 80 or 61 rows has more than that and gets a
  // disabled frame; exactly 60 does not.
  for (const Case c : {Case{80, true}, Case{60, false}, Case{61, true}}) {
    Bitmap strip(30, c.stripHeight);
    const SwitchDescriptor look(strip.bitmap, 30, 20, 3, false);
    EXPECT_EQ(look.hasDisabledFrame, c.disabledFrame) << c.stripHeight;
    EXPECT_EQ(strip->getTransparentColor(), kMagentaCColor);  // whatever `transparent` says
    EXPECT_EQ(look.clickMode, 0);
    EXPECT_FALSE(look.reversed);
  }
}

TEST(KnobDescriptor, DefaultsAndColourKeys) {
  Bitmap strip(45, 41 * 64), overlay(45, 41);
  const KnobDescriptor look(strip.bitmap, 45, 41, 64, false, overlay.bitmap);
  EXPECT_FLOAT_EQ(look.startAngle, 0.5233333f);
  EXPECT_FLOAT_EQ(look.endAngle, 5.7566667f);
  // The centre is half the frame size in integer division: 45 / 2 = 22 and 41 / 2 = 20.
  EXPECT_EQ(look.centreX, 22);
  EXPECT_EQ(look.centreY, 20);
  EXPECT_TRUE(look.circularAllowed);
  EXPECT_FALSE(look.wrapAllowed || look.reversed || look.clickSteps || look.springBack);
  EXPECT_FLOAT_EQ(look.doubleClickValue, 0.5f);
  EXPECT_EQ(look.doubleClickTime, 0);
  EXPECT_EQ(strip->getTransparentColor(), kDefaultTransparentCColor);
  EXPECT_EQ(overlay->getTransparentColor(), kMagentaCColor);
  Bitmap keyed(26, 26 * 64);
  // Passing true keys the strip magenta. The strip passed false above kept the default key.
  const KnobDescriptor transparent(keyed.bitmap, 26, 26, 64, true);
  EXPECT_EQ(keyed->getTransparentColor(), kMagentaCColor);
}

TEST(SliderDescriptor, KeysItsHandlesAndLeavesTheSlot) {
  Bitmap slot(20, 47), handle(16, 8), alternate(16, 8);
  const SliderDescriptor look(slot.bitmap, handle.bitmap, 20, 47, 16, 8, 4, 1, 37, 5, alternate.bitmap);
  // The handle and the alternate handle are keyed magenta, while the slot is left alone.
  EXPECT_EQ(handle->getTransparentColor(), kMagentaCColor);
  EXPECT_EQ(alternate->getTransparentColor(), kMagentaCColor);
  EXPECT_EQ(slot->getTransparentColor(), kDefaultTransparentCColor);
  EXPECT_FALSE(look.horizontal);
  EXPECT_EQ(look.backgroundOffset, 0);
  EXPECT_EQ(look.steps, 5);
}

// Given values are kept, and -1 stands for the item's own index, so "/16" at index 3 has value 3.
// An unknown value gives index -1, and a label past the end is empty.
TEST(ChoiceDescriptor, ItemsTakeTheirValuesOrTheirCountAndUnknownValuesHaveNoIndex) {
  ChoiceDescriptor list(kNormalFont, 8, 0, CColor(0, 230, 0), CColor(0, 128, 0), nullptr);
  list.addItem("VCO 3", 0);
  list.addItem("EG VCF", 1);
  list.addItem("Off", 12);
  list.addItem("/16", -1);
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(list.valueAt(3), 3);
  EXPECT_EQ(list.labelAt(2), "Off");
  EXPECT_EQ(list.indexOfValue(12), 2);
  EXPECT_EQ(list.indexOfValue(7), -1);
  EXPECT_EQ(list.labelAt(9), "");
}

TEST(ChoiceDescriptor, ALabelArrayGivesEachEntryItsIndexAndTakesNoItems) {
  // The label-array form has a fixed count of 3 and ignores addItem. Each entry's value is its
  // index.
  ChoiceDescriptor labels(3, kNormalFont, 10, 0, CColor(0, 230, 0), CColor(0, 128, 0), nullptr);
  const char* names[] = {"UniLow", "UniHigh", "UniLast"};
  for (int i = 0; i < 3; ++i) std::snprintf(labels.labels()[i], ChoiceDescriptor::kLabelSize, "%s", names[i]);
  labels.addItem("ignored", 5);
  EXPECT_EQ(labels.count(), 3);
  EXPECT_EQ(labels.labelAt(1), "UniHigh");
  EXPECT_EQ(labels.valueAt(2), 2);
  EXPECT_EQ(labels.indexOfValue(2), 2);

  ChoiceDescriptor copy = labels;  // a deep copy: the tables hold looks by value
  std::snprintf(copy.labels()[0], ChoiceDescriptor::kLabelSize, "%s", "changed");
  EXPECT_EQ(labels.labelAt(0), "UniLow");

  // Value-initialised, so entry 0 is an empty label. The descriptor reads its labels from this
  // array.
  auto* given = new ChoiceDescriptor::LabelBuffer[2]();
  std::snprintf(given[1], ChoiceDescriptor::kLabelSize, "%s", "16");
  const ChoiceDescriptor takenOver(given, 2, kNormalFont, 10, 0, kWhiteCColor, kGreyCColor, nullptr);
  EXPECT_EQ(takenOver.labelAt(1), "16");
}

TEST(ADisplayStyle, OwnsAFontOfItsSizeAndEveryCopyMakesItsOwn) {
  // With no font given, the style makes a "Default" font of the given size and style.
  const ADisplayStyle style(nullptr, 50, 60, 10, kWhiteCColor, kLeftText, kBoldFace);
  EXPECT_EQ(style.font->getName(), "Default");
  EXPECT_EQ(style.font->getSize(), 10);
  EXPECT_EQ(style.font->getStyle(), kBoldFace);
  // Copy construction and assignment each make a font of their own with the same size, rather than
  // sharing the pointer.
  ADisplayStyle copy(style);
  EXPECT_NE(copy.font, style.font);
  EXPECT_EQ(copy.font->getSize(), 10);
  ADisplayStyle other(nullptr, 1, 1, 12, kGreyCColor, kCenterText, 0);
  other = style;
  EXPECT_NE(other.font, style.font);
  EXPECT_EQ(other.fontColor, kWhiteCColor);
  EXPECT_EQ(other.font->getSize(), 10);
}

}  // namespace
