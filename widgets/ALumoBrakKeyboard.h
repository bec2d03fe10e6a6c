#pragma once
// The on-screen keyboard: 26 white keys (33 x 190 pixels, the last 32 wide)
// from F to C and 18 black keys (32 x 115) over them, notes 41 to 84. A
// press plays its key at velocity 64; dragging onto another key releases
// the old one before it plays the new one; the mouse-up releases the held
// key. Keys the plug-in reports as playing are lit.

#include <array>

#include "widgets/AComponent.h"

class CBitmap;
class InstrumentInterface;

class ALumoBrakKeyboard : public AComponent {
 public:
  static constexpr int kFirstNote = 41;
  static constexpr int kLastNote = 84;
  static constexpr int kNoteOffset = 36;  // note = key index + 36
  static constexpr int kVelocity = 64;
  static constexpr int kWidth = 857;
  static constexpr int kHeight = 190;

  explicit ALumoBrakKeyboard(InstrumentInterface* instrument);

  void paint(CDrawContext* context, int ox, int oy) override;
  bool onMouseOver(int x, int y) override { return true; }
  bool onMouseLeave() override { return true; }
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;

  // Lights or darkens a key (notes 41..84) and repaints.
  void setKeyLit(int note, bool lit);
  bool isKeyDown(int note) const;
  int getHeldKey() const { return held_; }

 private:
  void press(int index);
  void release();
  int stateOf(int index) const;

  InstrumentInterface* instrument_;
  std::array<int, 61> state_{};
  int held_ = -1;
  // Left-edge F, C, final C, D, E, F, G, A, B, black key.
  std::array<CBitmap*, 10> pictures_{};
};
