#pragma once
// A widget that a click in MIDI-learn mode assigns instead of editing.

#include "widgets/AComponent.h"

class AAssignableComponent : public AComponent {
 public:
  explicit AAssignableComponent(bool learnable) : learnable_(learnable) {}

  bool isLearnable() const { return learnable_; }
  // Cleared at a mouse-down, set by a drag: the mouse-up tells a click from
  // a drag by it. The MIDI-learn window sets it for the click that opened it.
  bool hasMoved() const { return moved_; }
  void setMoved(bool moved) { moved_ = moved; }

 protected:
  bool learnable_;
  bool moved_ = false;
};
