/*
 * Each public method gives find a lambda that reads one table row and builds the descriptor. find
 * runs the lambda only when that index is missing from the kind's std::map. It returns a pointer
 * into the map. std::map does not move its elements on insertion, so the pointer stays valid while
 * this object lives.
 */
#pragma once
// Descriptors made from the editor's look tables and its drawn pictures,
// for tests that want the real looks: each look is built at its first
// request and kept while the object lives.

#include <deque>
#include <map>

#include "editor/tables/LookTables.h"
#include "widgets/BitmapCache.h"
#include "widgets/WidgetDescriptors.h"

namespace lumo::widgets::test {

class TableLooks {
 public:
  // index must name a row of kKnobLooks. The row's transparent flag picks the bitmap loader and is
  // also passed to the descriptor.
  const KnobDescriptor* knob(int index) {
    return find(knobs_, index, [&] {
      const auto& row = editor::tables::kKnobLooks[static_cast<std::size_t>(index)];
      CBitmap* strip = row.transparent ? BitmapCache::getTransparentBitmap(row.strip) : BitmapCache::getBitmap(row.strip);
      KnobDescriptor look(strip, row.frameWidth, row.frameHeight, row.frames, row.transparent);
      look.wrapAllowed = row.wrapAllowed;
      look.circularAllowed = row.circularAllowed;
      look.doubleClickTime = row.doubleClickTime;
      look.doubleClickValue = row.doubleClickValue;
      return look;
    });
  }
  const SwitchDescriptor* switchLook(int index) {
    return find(switches_, index, [&] {
      const auto& row = editor::tables::kSwitchLooks[static_cast<std::size_t>(index)];
      CBitmap* strip =
          row.loadedTransparent ? BitmapCache::getTransparentBitmap(row.strip) : BitmapCache::getBitmap(row.strip);
      SwitchDescriptor look(strip, row.frameWidth, row.frameHeight, row.positions, true);
      look.reversed = row.reversed;
      look.clickMode = row.clickMode;
      return look;
    });
  }
  const ButtonDescriptor* button(int index) {
    return find(buttons_, index, [&] {
      const auto& row = editor::tables::kButtonLooks[static_cast<std::size_t>(index)];
      // A disabledImage of 0 gives nullptr, so the button has no disabled picture.
      return ButtonDescriptor(BitmapCache::getBitmap(row.image), row.width, row.height, nullptr,
                              row.disabledImage != 0 ? BitmapCache::getBitmap(row.disabledImage) : nullptr);
    });
  }
  const SliderDescriptor* slider() {
    // There is only one slider look, so it is cached under key 0. A background id of 0 means the
    // slider has no background bitmap.
    return find(sliders_, 0, [&] {
      const auto& row = editor::tables::kSliderLook;
      return SliderDescriptor(row.background != 0 ? BitmapCache::getBitmap(row.background) : nullptr,
                              BitmapCache::getBitmap(row.handle), row.width, row.height, row.handleWidth,
                              row.handleHeight, row.handleX, row.handleY, row.travel, row.steps);
    });
  }

 private:
  template <typename T, typename Make>
  const T* find(std::map<int, T>& looks, int index, Make make) {
    auto it = looks.find(index);
    // make runs only on a miss, so each index is built once and later requests return the same
    // address.
    if (it == looks.end()) it = looks.emplace(index, make()).first;
    return &it->second;
  }

  std::map<int, KnobDescriptor> knobs_;
  std::map<int, SwitchDescriptor> switches_;
  std::map<int, ButtonDescriptor> buttons_;
  std::map<int, SliderDescriptor> sliders_;
};

}  // namespace lumo::widgets::test
