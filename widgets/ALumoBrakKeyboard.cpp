/*
 * Plays and lights an on-screen keyboard whose key indices 5 to 48 map to notes by adding
 * kNoteOffset. Presses go through press and release, which keep held_ as the one sounding key, so
 * a drag moves the note from key to key. state_ holds per-key light values shared by mouse presses
 * and setKeyLit, and paint turns them into bitmap rows.
 */
#include "widgets/ALumoBrakKeyboard.h"

#include "platform/gui/CBitmap.h"
#include "widgets/APanel.h"
#include "widgets/BitmapCache.h"
#include "widgets/ControlGeometry.h"
#include "widgets/InstrumentInterface.h"

namespace {
enum Picture { kLeftF, kC, kFinalC, kD, kE, kF, kG, kA, kB, kBlack };
constexpr int kPictureIds[10] = {7005, 7000, 7002, 7003, 7004, 7000, 7006, 7007, 7004, 7009};
constexpr int kFirstKey = 5;  // key index of the leftmost F
constexpr int kLastKey = 48;
constexpr int kWhiteWidth = 33;
constexpr int kWhiteHeight = 190;
constexpr int kBlackWidth = 32;
constexpr int kBlackHeight = 115;
constexpr int kOctaveWidth = 231;
}  // namespace

ALumoBrakKeyboard::ALumoBrakKeyboard(InstrumentInterface* instrument) : instrument_(instrument) {
  width_ = kWidth;
  height_ = kHeight;
  for (int i = 0; i < 10; ++i) {
    pictures_[i] = BitmapCache::getTransparentBitmap(kPictureIds[i]);
    pictures_[i]->setTransparentColor(kMagentaCColor);
  }
}

int ALumoBrakKeyboard::stateOf(int index) const {
  // Indices outside the array read as unlit, so painting and isKeyDown may ask about any index.
  return index >= 0 && index < static_cast<int>(state_.size()) ? state_[index] : 0;
}

bool ALumoBrakKeyboard::isKeyDown(int note) const { return stateOf(note - kNoteOffset) != 0; }

void ALumoBrakKeyboard::setKeyLit(int note, bool lit) {
  // Notes outside 41..84 change nothing but still repaint.
  if (note >= kFirstNote && note <= kLastNote) state_[note - kNoteOffset] = lit ? 1 : 0;
  invalidate();
}

void ALumoBrakKeyboard::press(int index) {
  if (index >= kFirstKey && index <= kLastKey) {
    state_[index] = 1;
    if (instrument_ != nullptr) instrument_->noteOn(index + kNoteOffset, kVelocity, 0);
    held_ = index;
    invalidate();
  } else {
    // A press off the playable keys leaves nothing held, so the next release sends no note-off.
    held_ = -1;
  }
}

void ALumoBrakKeyboard::release() {
  if (held_ < kFirstKey || held_ > kLastKey) return;
  state_[held_] = 0;
  if (instrument_ != nullptr) instrument_->noteOff(held_ + kNoteOffset, 0);
  invalidate();
}

bool ALumoBrakKeyboard::onMouseDown(int x, int y, int buttons) {
  press(controls::keyIndexAt(x, y));
  return true;
}

bool ALumoBrakKeyboard::onMouseDrag(int x, int y, int buttons) {
  const int index = controls::keyIndexAt(x, y);
  // Staying on the same key does not retrigger it.
  if (index == held_) return true;
  release();
  press(index);
  return true;
}

bool ALumoBrakKeyboard::onMouseUp(int x, int y, int buttons) {
  release();
  return true;
}

void ALumoBrakKeyboard::paint(CDrawContext* context, int ox, int oy) {
  const CRect whole(ox, oy, ox + width_, oy + height_);
  if (parent_ != nullptr) parent_->drawBackground(context, whole, CPoint(x_, y_), 255);
  // White keys, left to right: F G A B, three octaves C..B, the final C.
  static constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
  static constexpr Picture kWhitePictures[7] = {kC, kD, kE, kF, kG, kA, kB};
  for (int j = 0; j < 26; ++j) {
    // Position 3 is the first F: octave 0, step 3, semitone 5, index 5. At the other end, j = 25
    // gives position 28, octave 4, index 48, the last C.
    const int position = j + 3;  // counted from the C below the first F
    const int octave = position / 7;
    const int step = position % 7;
    const int index = 12 * octave + kWhiteSemitones[step];
    const int state = stateOf(index);
    const int x = ox + kWhiteWidth * j;
    if (j == 0) {
      pictures_[kLeftF]->drawTransparent(context, CRect(x, oy, x + kWhiteWidth, oy + kWhiteHeight),
                                         CPoint(0, kWhiteHeight * state));
      continue;
    }
    const int leftIndex = 12 * ((position - 1) / 7) + kWhiteSemitones[(position - 1) % 7];
    // Frame 0 for an unlit key, 1 when it is lit and its left neighbour is unlit, 2 when both are
    // lit.
    const int frame = state * (state + stateOf(leftIndex));
    const bool last = j == 25;
    const Picture picture = last ? kFinalC : kWhitePictures[step];
    // 25 keys of 33 pixels plus a final one of 32 fill kWidth, 857.
    const int width = last ? kWhiteWidth - 1 : kWhiteWidth;
    pictures_[picture]->drawTransparent(context, CRect(x, oy, x + width, oy + kWhiteHeight),
                                        CPoint(0, kWhiteHeight * frame));
  }
  // Black keys: F#, G#, A# of the first octave, then C# D# F# G# A# of three octaves.
  auto drawBlack = [&](int left, int index) {
    pictures_[kBlack]->drawTransparent(context, CRect(ox + left, oy, ox + left + kBlackWidth, oy + kBlackHeight),
                                       CPoint(0, kBlackHeight * stateOf(index)));
  };
  // Black keys come after the white ones so they are drawn on top.
  drawBlack(19, 6);
  drawBlack(56, 8);
  drawBlack(92, 10);
  static constexpr int kBlackOffsets[5] = {19, 59, 118, 155, 191};
  static constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};
  for (int octave = 1; octave <= 3; ++octave) {
    // Each later octave starts at the C drawn at 132 = 4 * 33 and steps by 231, the width of 7
    // white keys; for example, octave 3's A# is index 12 * 3 + 10 = 46.
    const int c = 132 + kOctaveWidth * (octave - 1);
    for (int k = 0; k < 5; ++k) drawBlack(c + kBlackOffsets[k], 12 * octave + kBlackSemitones[k]);
  }
}
