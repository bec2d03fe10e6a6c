#pragma once
// What a widget (or panel) that shows parameters implements to hear their
// changes. It registers under parameter ids with the GUI interface
// (GuiInterface::registerReceptor) and hears the changes on the GUI thread.
// A receptor remembers its registrations and takes them back when it is
// destroyed, so no change ever reaches a widget that is gone; a GUI
// interface destroyed first lets its receptors know.

#include <utility>
#include <vector>

class GuiInterface;

class AParameterReceptor {
 public:
  AParameterReceptor(const AParameterReceptor&) = delete;
  AParameterReceptor& operator=(const AParameterReceptor&) = delete;

  // The parameter's value (0..1, or a choice's integer value as a float) changed.
  virtual void parameterChanged(int id, float value) = 0;
  // The same with an integer value.
  virtual void parameterChangedInt(int id, int value) {}
  // The MIDI-learn highlight of the parameter changed.
  virtual void learnStateChanged(float state) {}

  // How many registrations the receptor holds.
  int registrationCount() const { return static_cast<int>(registrations_.size()); }

 protected:
  AParameterReceptor() = default;
  ~AParameterReceptor();

 private:
  friend class GuiInterface;
  std::vector<std::pair<GuiInterface*, int>> registrations_;
};
