#pragma once
// An indicator lamp: a strip of frames, frame = state. A lamp switched on
// stays lit for at least 100 ms after its last switch-on, so a short blip
// can be seen; the idle after that puts it out.

#include <cstdint>

#include "widgets/AComponent.h"

struct SwitchDescriptor;

class ALamp : public AComponent {
 public:
  static constexpr std::int64_t kMinimumLitMs = 100;

  explicit ALamp(const SwitchDescriptor* look);

  void paint(CDrawContext* context, int ox, int oy) override;
  void idle() override;
  void setState(int state);
  int getState() const { return state_; }

 private:
  const SwitchDescriptor* look_;
  int state_ = 0;
  std::int64_t switchOffTime_ = 0;
  bool pendingOff_ = false;
};
