/*
 * Builds and drives the MIDI learn panel for one parameter. It has a status line, a remove button,
 * minimum and maximum sliders bound to minId and maxId, an NRPN box, and choices for a controller
 * number or an NRPN's MSB and LSB. readAssignment pulls the parameter's controller, type and range
 * from the instrument into the panel's fields, and updateDisplay pushes those fields to the
 * controls. idle calls both every time, so the panel follows assignments made elsewhere. Choices
 * and buttons change the fields and then store them through assign; a refusal thrown as
 * std::runtime_error is shown to the user.
 */
#include "editor/learn/AMidiLearnPanel.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "editor/tables/PopupLayouts.h"
#include "platform/gui/GuiPresenter.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "widgets/ADisplay.h"
#include "widgets/ADisplayStyle.h"
#include "widgets/ASlider.h"
#include "widgets/BitmapCache.h"
#include "widgets/ChoiceDescriptor.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

namespace {
using lumo::editor::tables::kLearnPanelControls;
using lumo::editor::tables::kLearnSliderHandle;

// These values index kLearnPanelControls, so their order must match that table.
enum LearnControlIndex { kStatus, kRemove, kMinimum, kMaximum, kUseNrpn, kController, kMsb, kLsb };

const lumo::editor::tables::LearnControl& place(LearnControlIndex i) { return kLearnPanelControls[i]; }

void putAt(AComponent& component, LearnControlIndex i) {
  const auto& p = place(i);
  component.setBounds(p.x, p.y, p.width, p.height);
}

const CColor kGrey(127, 127, 127);

// Labels made with the format for 0 .. count - 1.
std::unique_ptr<ChoiceDescriptor> numberedLabels(const char* format, int count, CFontDesc* font) {
  // The panel's own background shows behind the text (the look names no picture of its own).
  auto look = std::make_unique<ChoiceDescriptor>(count, font, 10, kNormalFace, kWhiteCColor, kBlackCColor, nullptr);
  // snprintf cuts each label to kLabelSize.
  for (int i = 0; i < count; ++i) std::snprintf(look->labels()[i], ChoiceDescriptor::kLabelSize, format, i);
  return look;
}

void drawText(CDrawContext* context, const char* text, int ox, int oy, int left, int top, int right, int bottom) {
  context->drawString(text, CRect(ox + left, oy + top, ox + right, oy + bottom), false, kLeftText);
}
}  // namespace

AMidiLearnPanel::AMidiLearnPanel(InstrumentInterface* instrument, int parameter, int minId, int maxId)
    : APanel(instrument, instrument != nullptr ? instrument->getGuiInterface() : nullptr),
      instrument_(instrument),
      parameter_(parameter),
      minId_(minId),
      maxId_(maxId),
      choiceFont_(new CFontDesc("Arial", 12)) {
  width_ = kWidth;
  height_ = kHeight;
  const char* name = instrument_->getParameterName(parameter_);
  // A null name reads as empty, and at most 63 characters are kept.
  name_ = std::string(name != nullptr ? name : "").substr(0, 63);
  // The assignment is read before the controls exist, so code_ can select the controller choice
  // below.
  readAssignment();

  const auto& status = place(kStatus);
  assignedStyle_ = std::make_unique<ADisplayStyle>(nullptr, status.width, status.height, 10, kWhiteCColor, kLeftText,
                                                   kNormalFace);
  unassignedStyle_ =
      std::make_unique<ADisplayStyle>(nullptr, status.width, status.height, 10, kGrey, kLeftText, kNormalFace);
  removeLook_ = std::make_unique<ButtonDescriptor>(BitmapCache::getBitmap(place(kRemove).picture), 64, 20);
  boxLook_ = std::make_unique<ButtonDescriptor>(BitmapCache::getBitmap(place(kUseNrpn).picture), 13, 13);
  // The handle (16 x 8) lies at (5, 1) and travels 52 pixels.
  sliderLook_ = std::make_unique<SliderDescriptor>(BitmapCache::getBitmap(place(kMinimum).picture),
                                                   BitmapCache::getBitmap(kLearnSliderHandle), 22, 61, 5 + 16,
                                                   1 + 8, 5, 1, 52, 0);
  // One label per controller code 0..kLastController, and 128 labels each for MSB and LSB.
  controllerLabels_ = numberedLabels("Control #%d", kLastController + 1, choiceFont_);
  msbLabels_ = numberedLabels("MSB #%d", 128, choiceFont_);
  lsbLabels_ = numberedLabels("LSB #%d", 128, choiceFont_);

  controller_ = std::make_unique<AChoice>(controllerLabels_.get(), this);
  putAt(*controller_, kController);
  status_display_ = std::make_unique<ADisplay>(assignedStyle_.get(), "ASSIGNED", false);
  putAt(*status_display_, kStatus);
  remove_ = std::make_unique<AButton>(removeLook_.get(), instrument_);
  putAt(*remove_, kRemove);
  remove_->setListener(this);
  minSlider_ = std::make_unique<ASlider>(sliderLook_.get(), instrument_, minId_, false);
  putAt(*minSlider_, kMinimum);
  maxSlider_ = std::make_unique<ASlider>(sliderLook_.get(), instrument_, maxId_, false);
  putAt(*maxSlider_, kMaximum);
  nrpnBox_ = std::make_unique<AButton>(boxLook_.get(), instrument_);
  putAt(*nrpnBox_, kUseNrpn);
  nrpnBox_->setListener(this);
  msb_ = std::make_unique<AChoice>(msbLabels_.get(), this);
  putAt(*msb_, kMsb);
  lsb_ = std::make_unique<AChoice>(lsbLabels_.get(), this);
  putAt(*lsb_, kLsb);
  controller_->setSelectedValue(code_);

  for (AComponent* child : {static_cast<AComponent*>(controller_.get()), static_cast<AComponent*>(status_display_.get()),
                            static_cast<AComponent*>(remove_.get()), static_cast<AComponent*>(minSlider_.get()),
                            static_cast<AComponent*>(maxSlider_.get()), static_cast<AComponent*>(nrpnBox_.get()),
                            static_cast<AComponent*>(msb_.get()), static_cast<AComponent*>(lsb_.get())})
    addChild(child);
  // Sets which choices show, and where the sliders stand, from what readAssignment found.
  updateDisplay();
}

AMidiLearnPanel::~AMidiLearnPanel() {
  // The controls leave the panel before their looks and font go.
  lsb_.reset();
  msb_.reset();
  nrpnBox_.reset();
  maxSlider_.reset();
  minSlider_.reset();
  remove_.reset();
  status_display_.reset();
  controller_.reset();
  // The font is released through forget() only after the controls that draw with it are gone.
  choiceFont_->forget();
}

void AMidiLearnPanel::readAssignment() {
  // A negative controller means no assignment. type_ then keeps its previous value, and code_
  // below stays negative.
  const int controller = instrument_->getAssignedController(parameter_);
  if (controller < 0) {
    status_ = kUnassigned;
  } else {
    status_ = kAssigned;
    type_ = instrument_->getAssignedControllerType(parameter_);
  }
  // Codes above kHighestCode are held to it.
  code_ = std::min(controller, kHighestCode);
  // The range is requested with the type and code just read, even when nothing is assigned.
  min_ = instrument_->getAssignmentMin(type_, code_, parameter_);
  max_ = instrument_->getAssignmentMax(type_, code_, parameter_);
}

void AMidiLearnPanel::updateDisplay() {
  // The panel updates at every idle: only what changes is touched (and repainted).
  const auto show = [](AComponent& component, bool visible) {
    if (component.isVisible() != visible) component.setVisible(visible);
  };
  // Only type 1 (controller) and type 2 (NRPN) change which choices show. Any other type returns
  // below and leaves the sliders untouched.
  if (type_ == 1 || type_ == 2) {
    show(*controller_, type_ == 1);
    show(*msb_, type_ == 2);
    show(*lsb_, type_ == 2);
  }
  const char* text = status_ == kUnassigned ? "UNASSIGNED" : "ASSIGNED";
  // The style and text change only when the text differs, so an idle call with an unchanged status
  // touches nothing.
  if (status_display_->getText() != text) {
    status_display_->setStyle(status_ == kUnassigned ? unassignedStyle_.get() : assignedStyle_.get());
    status_display_->setText(text);
  }
  // Unassigned, the choices name no controller: the window says one thing.
  const bool assigned = status_ == kAssigned;
  if (type_ == 1) {
    if (assigned) controller_->setSelectedValue(code_);
    else controller_->clearSelection("No control");
    nrpnBox_->setState(0);
  } else if (type_ == 2) {
    // An NRPN code is kFirstNrpnCode + MSB × 128 + LSB; for example, an offset of 300 shows MSB 2
    // and LSB 44. A code below kFirstNrpnCode shows as 0 and 0.
    const int nrpn = code_ >= kFirstNrpnCode ? code_ - kFirstNrpnCode : 0;
    if (assigned) {
      lsb_->setSelectedValue(nrpn % 128);
      msb_->setSelectedValue(nrpn / 128);
    } else {
      lsb_->clearSelection("No LSB");
      msb_->clearSelection("No MSB");
    }
    nrpnBox_->setState(1);
  } else {
    return;
  }
  // The sliders are set through their parameter notices, using the range read from the instrument.
  minSlider_->parameterChanged(minId_, min_);
  maxSlider_->parameterChanged(maxId_, max_);
}

void AMidiLearnPanel::assign() {
  try {
    instrument_->assignController(type_, code_, parameter_);
  } catch (const std::runtime_error& error) {
    // Nothing was stored: the user is told, the panel shows what holds.
    tellRefusal(error);
    // Rereading puts back into the fields what the instrument still holds, before updateDisplay
    // shows it.
    readAssignment();
  }
  updateDisplay();
}

void AMidiLearnPanel::tellRefusal(const std::runtime_error& error) {
  lumo::gui::presenter().showMessage(lumo::gui::AlertIcon::Info, "Error", error.what(), "OK");
}

void AMidiLearnPanel::choiceChanged(AChoice* choice, int index) {
  if (choice == controller_.get()) {
    type_ = 1;
    // Picking a choice makes the assignment at once. The controller index is held to
    // 0..kLastController.
    code_ = std::clamp(index, 0, kLastController);
  } else if (choice == msb_.get()) {
    type_ = 2;
    // The other half of the NRPN comes from the other choice. When nothing is selected there (a
    // negative index), it counts as 0.
    code_ = kFirstNrpnCode + index * 128 + std::max(0, lsb_->getSelectedIndex());
  } else if (choice == lsb_.get()) {
    type_ = 2;
    code_ = kFirstNrpnCode + std::max(0, msb_->getSelectedIndex()) * 128 + index;
  } else {
    return;
  }
  status_ = kAssigned;
  assign();
}

void AMidiLearnPanel::buttonPressed(AButton* button, int buttons) {
  if (button == nrpnBox_.get()) {
    // A box state of 0 selects type 2 (NRPN); any other state selects type 1.
    type_ = nrpnBox_->getState() == 0 ? 2 : 1;
    status_ = kAssigned;
    // A negative code, as an unassigned read leaves it, becomes 0 so the assignment has a valid
    // code.
    if (code_ < 0) code_ = 0;
    assign();
  } else if (button == remove_.get()) {
    // status_ is set before the call, so the panel shows unassigned unless the removal is refused.
    status_ = kUnassigned;
    try {
      instrument_->removeAssignment(parameter_);
    } catch (const std::runtime_error& error) {
      // A refused removal leaves the assignment, and the panel shows it.
      tellRefusal(error);
      readAssignment();
    } catch (...) {
    }
    updateDisplay();
    // The remove button stays down until buttonReleased sets it back to 0.
    remove_->setState(1);
  }
}

void AMidiLearnPanel::buttonReleased(AButton* button) {
  if (button == remove_.get()) remove_->setState(0);
}

void AMidiLearnPanel::idle() {
  // Each idle rereads the instrument and refreshes the controls before the base idle runs.
  readAssignment();
  updateDisplay();
  APanel::idle();
}

void AMidiLearnPanel::finish() {
  // Learning is stopped (-1) only when it is on.
  if (instrument_->isLearning()) instrument_->startLearning(-1);
}

void AMidiLearnPanel::paint(CDrawContext* context, int ox, int oy) {
  APanel::paint(context, ox, oy);
  context->setFontColor(kWhiteCColor);
  context->setFont(kNormalFontSmall, 10, kNormalFace);
  // The labels are drawn after APanel::paint, so they lie over the panel; the name is the one cut
  // to 63 characters.
  drawText(context, ("Learning:   " + name_).c_str(), ox, oy, 8, 8, 208, 28);
  drawText(context, "Min", ox, oy, 208, 8, 238, 28);
  drawText(context, "Max", ox, oy, 233, 8, 263, 28);
  drawText(context, "Use NRPN", ox, oy, 26, 44, 190, 70);
}
