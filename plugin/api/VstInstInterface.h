#pragma once
// The plug-in's services for its editor, in two layers:
// - VstInstInterface: the operations the widgets' instrument interface
//   forwards to (parameters, notes of the on-screen keyboard, texts, edit
//   gestures, vendor strings, the file settings), in a fixed slot order;
// - ILumoBrakVServices: everything else the editor, its tool bar and its
//   panels ask of the plug-in directly.
// The plug-in object implements both; the editor holds an ILumoBrakVServices
// and never sees the plug-in class. Neither interface owns anything, and
// nobody deletes the plug-in through them.

#include <cstdint>

namespace lumo::presets {
class PresetFileSettings;
}

class VstInstInterface {
 public:
  // Slot 0: a parameter change from the editor (the host is not told).
  virtual void setParameter(int32_t index, float value) = 0;
  // Slot 1: a parameter change the widgets make; host parameters (0-47) also tell the host.
  virtual void setParameterAutomated(int32_t index, float value) = 0;
  // Slot 2: the parameter's normalised value in the current program.
  virtual float getParameter(int32_t index) = 0;
  // Slots 3 and 4: reserved, no effect.
  virtual void emptyOperation3() = 0;
  virtual int32_t zeroQuery4() = 0;
  // Slot 5: a note of the on-screen keyboard; velocity 0 releases it.
  virtual void onNoteEvent(int note, int velocity, int channel) = 0;
  // Slot 6: the display text of the parameter's current value, valid until the next call.
  virtual const char* formatParameterValue(int index) = 0;
  // Slot 7: the parameter's display label ("General Level").
  virtual const char* getDisplayLabel(int index) = 0;
  // Slot 8: the parameter the MIDI-learn panel edits.
  virtual void setEditedParameter(int index) = 0;
  // Slot 9: reserved, no effect.
  virtual void emptyOperation9() = 0;
  // Slot 10: whether a controller can be assigned to the parameter.
  virtual bool isLearnable(int index) = 0;
  // Slot 11: the editor's lamp state; 0 unless the plug-in says otherwise.
  virtual int32_t getLampState() { return 0; }
  // Slots 12 and 13: the user starts and ends a gesture on the parameter (the host is told).
  virtual bool beginEdit(int32_t index) = 0;
  virtual bool endEdit(int32_t index) = 0;
  // Slot 14: asks the host to resize the editor window.
  virtual bool sizeWindow(int32_t width, int32_t height) = 0;
  // Slots 15 and 16: our vendor string and the host's.
  virtual bool getVendorString(char* text) = 0;
  virtual bool getHostVendorString(char* text) = 0;
  // Slot 17: the product's file names and folders.
  virtual lumo::presets::PresetFileSettings* getPresetFileSettings() = 0;
  // Slot 18: reserved; 0 unless the plug-in says otherwise.
  virtual int32_t zeroQuery18() { return 0; }

 protected:
  ~VstInstInterface() = default;
};

class ILumoBrakVServices : public VstInstInterface {
 public:
  // ---- Host detection ----
  // True when the host wants the editor 25 pixels taller.
  virtual bool hostNeedsExtraHeight() = 0;

  // ---- Motion recorder ----
  // The curve editor hands 384 points for track 0-3.
  virtual void setMotionCurveData(int track, const float* points) = 0;
  virtual void armFirstEmptyMotionTrack() = 0;
  // Registers the editor's eight markers (start markers of tracks 0-3, then
  // stop markers); null removes them. The plug-in writes marker changes into them.
  virtual void setMotionMarkerArray(float* markers) = 0;

 protected:
  ~ILumoBrakVServices() = default;
};
