/*
 * An invisible component that paints nothing and, on any mouse-down, reports its fixed id to an
 * optional listener; it always claims the press, so a panel stops looking for other targets.
 */
#pragma once
// An invisible click area that tells its listener its id.

#include "widgets/AComponent.h"

class AHitZoneListener {
 public:
  virtual void hitZoneClicked(int id) = 0;

 protected:
  ~AHitZoneListener() = default;
};

class AHitZone : public AComponent {
 public:
  AHitZone(int id, AHitZoneListener* listener) : id_(id), listener_(listener) {}

  void paint(CDrawContext* context, int ox, int oy) override {}
  bool onMouseDown(int x, int y, int buttons) override {
    if (listener_ != nullptr) listener_->hitZoneClicked(id_);
    return true;
  }
  int getId() const { return id_; }

 private:
  int id_;
  AHitZoneListener* listener_;
};
