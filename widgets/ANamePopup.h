#pragma once
// The name of a button, shown after the pointer rests on it.

#include <string>

#include "widgets/AWindow.h"

class ANamePopup : public AWindow {
 public:
  static constexpr int kWidth = 100;
  static constexpr int kHeight = 20;

  explicit ANamePopup(const std::string& name);

  void paint(CDrawContext* context, int ox, int oy) override;
  const std::string& getName() const { return name_; }

 private:
  std::string name_;
};
