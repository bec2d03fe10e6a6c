/*
 * Answers the widget layer's queries from fields the test sets: knob mode, hover and click popups,
 * and learning. Controller assignments are never stored, so their queries get fixed answers. Learn
 * requests are appended to learnCalls as text, in order.
 */
#pragma once
// The instrument facade for widget tests: the base forwarding to the fake
// plug-in, with a MIDI-learn mode that records what the widgets asked.

#include <string>
#include <vector>

#include "widgets/AAssignableComponent.h"
#include "widgets/InstrumentInterface.h"

namespace lumo::widgets::test {

class TestInstrument : public InstrumentInterface {
 public:
  using InstrumentInterface::InstrumentInterface;

  // Only the test sets this flag. stopLearning clears it, while startLearning only logs and leaves
  // it as it was.
  bool learning = false;
  int knobMode = kLinearKnobs;
  bool hoverPopups = true;
  bool clickPopups = true;
  std::vector<std::string> learnCalls;

  int getKnobMode() override { return knobMode; }
  bool isHoverPopupEnabled() override { return hoverPopups; }
  bool isClickPopupEnabled() override { return clickPopups; }

  void assignController(int type, int controller, int id) override {}
  void removeAssignment(int id) override {}
  int getAssignedControllerType(int id) override { return 0; }
  // Gives the same answer for every id, because assignController and removeAssignment keep
  // nothing.
  int getAssignedController(int id) override { return -1; }
  void setAssignmentMin(float value) override {}
  void setAssignmentMax(float value) override {}
  float getAssignmentMin(int type, int controller, int id) override { return 0.0f; }
  float getAssignmentMax(int type, int controller, int id) override { return 1.0f; }
  bool isLearning() override { return learning; }
  void startLearning(int id) override { learnCalls.push_back("start " + std::to_string(id)); }
  void stopLearning() override { learning = false; }
  void openLearnWindow(AAssignableComponent* widget, int id) override {
    learnCalls.push_back("window " + std::to_string(id));
    // Sets the widget's moved flag. A null widget is only logged.
    if (widget != nullptr) widget->setMoved(true);
  }
  void closeLearnWindow() override {}
};

}  // namespace lumo::widgets::test
