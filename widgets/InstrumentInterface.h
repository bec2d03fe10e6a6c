#pragma once
// The facade through which widgets and panels reach the plug-in: parameters
// and their texts, edit gestures, notes of the on-screen keyboard, the
// host's kind, and the MIDI-learn operations. The base forwards to the
// plug-in's VstInstInterface; the instrument's editor derives from it and
// implements the MIDI-learn operations. Nothing is owned.
//
// Texts returned by getParameterName and getParameterDisplay belong to the
// plug-in and stay valid until its next such call.

#include "plugin/api/VstInstInterface.h"

class AAssignableComponent;
class GuiInterface;

class InstrumentInterface {
 public:
  // The kinds of host getHostType tells apart (by the host's vendor string).
  enum HostType {
    kOtherHost = 0,
    kCorvaneAudioUnitHost = 1,
    kProToolsHost = 2,
    kImageLineHost = 3,
    kFxpansionHost = 4,
    kDigitalPerformerHost = 5,
    kLogicHost = 6,
    kPlexitoneHost = 7,
  };
  // Knob modes: how a drag turns a knob.
  enum KnobMode { kCircularKnobs = 0, kRelativeCircularKnobs = 1, kLinearKnobs = 2 };

  explicit InstrumentInterface(VstInstInterface* plugin) : plugin_(plugin) {}
  virtual ~InstrumentInterface() = default;
  InstrumentInterface(const InstrumentInterface&) = delete;
  InstrumentInterface& operator=(const InstrumentInterface&) = delete;

  virtual void setGuiInterface(GuiInterface* gui) { gui_ = gui; }
  virtual GuiInterface* getGuiInterface() const { return gui_; }

  // ---- parameters ----
  // A change the user makes: the plug-in stores it, host parameters also tell the host.
  virtual void setParameter(int id, float value);
  virtual float getParameter(int id);
  // The value, and a flag that is always false.
  virtual void getParameterWithFlag(int id, float* value, bool* flag);
  virtual int getLampState(int index);
  // The parameter's display name ("General Level").
  virtual const char* getParameterName(int id);
  // The text of the parameter's current value.
  virtual const char* getParameterDisplay(int id);
  virtual bool isParameterLearnable(int id);
  virtual void setEditedParameter(int id);
  // Around a gesture on a parameter: the host is told.
  virtual void beginEdit(int id);
  virtual void endEdit(int id);

  // ---- notes ----
  virtual void noteOn(int note, int velocity, int channel);
  virtual void noteOff(int note, int channel);

  // ---- window and host ----
  virtual bool sizeWindow(int width, int height);
  virtual int getHostType();
  // Linear knobs here; the instrument's editor answers by host and the host's choice.
  virtual int getKnobMode();
  virtual bool isHoverPopupEnabled() { return true; }
  virtual bool isClickPopupEnabled() { return true; }

  // ---- MIDI assignment, implemented by the instrument's editor ----
  // type: 1 controller, 2 NRPN. Both throw a std::runtime_error, whose text
  // is for the user, when the change could not be stored (nothing changed).
  virtual void assignController(int type, int controller, int id) = 0;
  virtual void removeAssignment(int id) = 0;
  // 0 none, 1 controller, 2 NRPN.
  virtual int getAssignedControllerType(int id) = 0;
  // The controller or NRPN number, -1 when none.
  virtual int getAssignedController(int id) = 0;
  virtual void setAssignmentMin(float value) = 0;
  virtual void setAssignmentMax(float value) = 0;
  virtual float getAssignmentMin(int type, int controller, int id) = 0;
  virtual float getAssignmentMax(int type, int controller, int id) = 0;
  virtual bool isLearning() = 0;
  virtual void startLearning(int id) = 0;
  virtual void stopLearning() = 0;
  // Opens the MIDI-learn window for the widget's parameter `id`; sets the
  // widget's moved flag, so the mouse-up ending the click is no click step.
  virtual void openLearnWindow(AAssignableComponent* widget, int id) = 0;
  virtual void closeLearnWindow() = 0;

 protected:
  VstInstInterface* plugin() const { return plugin_; }

 private:
  GuiInterface* gui_ = nullptr;
  VstInstInterface* plugin_;
};
