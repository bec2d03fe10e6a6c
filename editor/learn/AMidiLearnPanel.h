#pragma once
// The MIDI-learn window's content: which controller or NRPN drives the
// parameter being learnt, the range it drives it over, and a button that
// removes the assignment. The panel reads the assignment back at every idle,
// so a controller learnt from MIDI meanwhile shows at once. GUI thread only.
//
// Codes: a controller (type 1) is its number 0-119; an NRPN (type 2) is
// 128 + MSB x 128 + LSB. The panel owns every control it shows.

#include <memory>
#include <stdexcept>
#include <string>

#include "widgets/AButton.h"
#include "widgets/AChoice.h"
#include "widgets/APanel.h"

class ADisplay;
class ADisplayStyle;
class ASlider;
class CFontDesc;
class ChoiceDescriptor;
struct SliderDescriptor;

class AMidiLearnPanel : public APanel, public AChoiceListener, public AButtonListener {
 public:
  static constexpr int kWidth = 272;
  static constexpr int kHeight = 94;
  static constexpr int kUnassigned = 1;
  static constexpr int kAssigned = 2;
  static constexpr int kLastController = 119;
  static constexpr int kFirstNrpnCode = 128;
  static constexpr int kHighestCode = 16511;  // MSB 127, LSB 127

  AMidiLearnPanel(InstrumentInterface* instrument, int parameter, int minId, int maxId);
  ~AMidiLearnPanel() override;

  void paint(CDrawContext* context, int ox, int oy) override;
  void idle() override;

  void choiceChanged(AChoice* choice, int index) override;
  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override;

  // The window closes: while learning goes on it learns for no parameter.
  void finish();

  // ---- what the panel shows ----
  int parameter() const { return parameter_; }
  const std::string& parameterName() const { return name_; }
  int status() const { return status_; }
  int type() const { return type_; }
  int code() const { return code_; }
  float minimum() const { return min_; }
  float maximum() const { return max_; }
  ADisplay* statusDisplay() const { return status_display_.get(); }
  AButton* removeButton() const { return remove_.get(); }
  AButton* nrpnBox() const { return nrpnBox_.get(); }
  AChoice* controllerChoice() const { return controller_.get(); }
  AChoice* msbChoice() const { return msb_.get(); }
  AChoice* lsbChoice() const { return lsb_.get(); }
  ASlider* minSlider() const { return minSlider_.get(); }
  ASlider* maxSlider() const { return maxSlider_.get(); }

 private:
  void readAssignment();
  void updateDisplay();
  void assign();
  // A box with the refusal's text (the control folder could not be had).
  static void tellRefusal(const std::runtime_error& error);

  InstrumentInterface* instrument_;
  int parameter_;
  std::string name_;
  int minId_;
  int maxId_;
  int status_ = kUnassigned;
  int type_ = 1;
  int code_ = -1;
  float min_ = 0.0f;
  float max_ = 1.0f;

  CFontDesc* choiceFont_;
  std::unique_ptr<ADisplayStyle> assignedStyle_;
  std::unique_ptr<ADisplayStyle> unassignedStyle_;
  std::unique_ptr<ButtonDescriptor> removeLook_;
  std::unique_ptr<ButtonDescriptor> boxLook_;
  std::unique_ptr<SliderDescriptor> sliderLook_;
  std::unique_ptr<ChoiceDescriptor> controllerLabels_;
  std::unique_ptr<ChoiceDescriptor> msbLabels_;
  std::unique_ptr<ChoiceDescriptor> lsbLabels_;
  std::unique_ptr<AChoice> controller_;
  std::unique_ptr<ADisplay> status_display_;
  std::unique_ptr<AButton> remove_;
  std::unique_ptr<ASlider> minSlider_;
  std::unique_ptr<ASlider> maxSlider_;
  std::unique_ptr<AButton> nrpnBox_;
  std::unique_ptr<AChoice> msb_;
  std::unique_ptr<AChoice> lsb_;
};
