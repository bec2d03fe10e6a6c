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
#include <memory>

#include "plugin/api/IControlManager.h"
#include "plugin/api/ISoundMapWindow.h"

class PresetTreeListener;

namespace lumo::presets {
class CCPFileIO;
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

// Kinds of host some editor behaviour depends on, told apart by the text the
// host gives as its vendor or product name. Each test asks the host again.
enum class HostFamily : int32_t {
  LinearKnobVendor = 0,  // a vendor whose hosts drag knobs linearly
  OtherFormatHost,       // a host of the other plug-in format
  FrameKeepingHost,      // a host whose editor frame outlives a close
  ProductPrefixHost,     // a host that names no product (or one of a known prefix)
  OwnAudioUnitWrapper,   // our own wrapper for the audio-unit format
};

class ILumoBrakVServices : public VstInstInterface {
 public:
  // ---- Operations without effect, kept for their slots ----
  virtual void emptyOperation152() = 0;
  virtual int32_t minusOneQuery153() = 0;  // -1
  virtual void emptyOperation154() = 0;
  virtual void emptyOperation155() = 0;
  virtual bool falseQuery156() = 0;  // false

  // ---- MIDI learn: the learn window's assignment of the edited parameter ----
  // These forward to controlManager() (IControlManager.h has the rest of
  // MIDI learn). An assignment made or removed that cannot be stored throws
  // its error for the learn window to show; the range setters drop theirs,
  // the getters answer 0 when it fails.
  virtual void assignControl(int32_t type, int32_t controller, int32_t parameter) = 0;
  virtual void unassignParameter(int32_t parameter) = 0;
  virtual void setAssignmentMin(float value) = 0;
  virtual float getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) = 0;
  virtual void setAssignmentMax(float value) = 0;
  virtual float getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) = 0;
  virtual bool isLearnModeOn() = 0;

  // ---- Host detection ----
  // True when the host belongs to the family. A host whose vendor or product
  // text the plug-in does not know belongs to none, except that a host naming
  // no product at all counts as ProductPrefixHost.
  virtual bool isHostOfFamily(HostFamily family) = 0;
  // True when the host wants the editor 25 pixels taller.
  virtual bool hostNeedsExtraHeight() = 0;

  // ---- Control maps ----
  // The instance's control manager: configurations, learn mode, assignments.
  virtual IControlManager& controlManager() = 0;

  // ---- Preset library ----
  // Picks up the changes other processes made to the preset library (the
  // editor asks every 42nd idle); the plug-in's listeners hear of them.
  virtual void synchronisePresetLibrary() = 0;

  // ---- Motion recorder ----
  // Quantisation steps of track 0-2 (any other number: track 3); 0 = off.
  virtual int32_t getMotionQuantize(int track) = 0;
  // The audio thread records into the curves and plays them while the
  // editor draws them, so the editor never shares them in place: the three
  // readers below copy out what the sound holds at the call (waiting for the
  // program record, never from the audio thread) into copies the plug-in
  // keeps for the editor's thread, valid as long as the plug-in lives and
  // rewritten by the next call of the same reader.
  //
  // 32 rows (one per voice) of the voice's last 10 play positions on the
  // track's curve, newest first; all 0 in the row of a voice not sounding.
  virtual const float* getMotionPlayHistory(int track) = 0;
  // The 384 points of track 0-2's curve in the current program (any other
  // number: track 3).
  virtual const float* getMotionCurveData(int track) = 0;
  virtual int32_t getMotionCurveLength() = 0;  // 384
  // 0 off, 1 armed, 2 recording.
  virtual int32_t getMotionRecordState(int track) = 0;
  // The curve editor hands 384 points for track 0-3; tracks 0 and 1 then
  // announce their curve (their recorder parameter is set to 1).
  virtual void setMotionCurveData(int track, const float* points) = 0;
  // The 384 points become track 0-3's curve, announced to no one: the curve
  // editor announces its change itself at the release.
  virtual void storeMotionCurve(int track, const float* points) = 0;
  virtual void armFirstEmptyMotionTrack() = 0;
  // The eight markers (start markers of tracks 0-3, then stop markers); a
  // recording pass that ends moves its track's stop marker.
  virtual const float* getMotionMarkers() = 0;

  // ---- Meters and the formant grid (all on the GUI thread, none blocking) ----
  // 1 once after any MIDI event was handled, then 0 until the next one.
  virtual int32_t takeMidiActivity() = 0;
  // The gate of voice 0-31 (0 closed).
  virtual int32_t getVoiceGate(int voice) = 0;
  // True once after the external input overloaded.
  virtual bool takeExternalInputOverload() = 0;
  // A vowel point (0-4) or the listening cursor (5 and above) of the formant
  // filter, each coordinate 0..1; true once after each change.
  virtual bool getFormantPoint(int index, float& x, float& y) = 0;
  // The cursor's distance from the centre of the formant grid.
  virtual bool getFormantCursorRadius(float& radius) = 0;

  // ---- Editor state kept by the plug-in (it outlives the editor window) ----
  virtual int32_t getPanelPage() = 0;  // 0 classic panel, 1 open panel
  virtual void setPanelPage(int32_t page) = 0;
  virtual void getViewPosition(int32_t& x, int32_t& y) = 0;
  virtual bool setViewPosition(int32_t x, int32_t y) = 0;

  // ---- Preset library (GUI thread) ----
  // True when the library has a bank of that name.
  virtual bool hasBankNamed(const char* name) = 0;
  virtual int32_t currentBankIndex() const = 0;
  virtual int32_t currentSubBankIndex() const = 0;
  virtual int32_t currentPresetIndex() const = 0;
  // The preset count of the current sub-bank as last looked up.
  virtual int32_t cachedPresetCount() const = 0;
  virtual int32_t bankCount() const = 0;
  virtual int32_t subBankCount(int32_t bank) const = 0;
  virtual int32_t presetCount(int32_t bank, int32_t subBank) const = 0;
  virtual bool isUserBank(int32_t bank) const = 0;
  // 32-byte buffers; a negative bank or sub-bank means the current one.
  virtual void copyBankName(char* buffer, int32_t bank) const = 0;
  virtual void copySubBankName(char* buffer, int32_t subBank, int32_t bank) const = 0;
  virtual void copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const = 0;
  virtual void selectPresetInSubBank(int32_t preset) = 0;
  // 0, or 1 when the preset file cannot be opened.
  virtual int32_t selectPreset(int32_t bank, int32_t subBank, int32_t preset) = 0;
  virtual int32_t savePresetText() = 0;
  // 0, or non-zero when the new bank, sub-bank or preset could not be
  // stored (what was made is removed again and the user is told).
  virtual int32_t saveAsNewBank() = 0;
  virtual int32_t saveAsNewSubBank(int32_t bank) = 0;
  virtual int32_t saveAsNewPreset(int32_t bank, int32_t subBank) = 0;
  // 0, or non-zero when nothing was deleted (the user is told).
  virtual int32_t deleteBank(int32_t bank) = 0;
  virtual int32_t deleteSubBank(int32_t bank, int32_t subBank) = 0;
  virtual int32_t deletePreset(int32_t bank, int32_t subBank, int32_t preset) = 0;
  // The current bank, sub-bank or preset into an open file, which is then
  // closed; 0 once it is stored whole, else non-zero (the user is told why).
  virtual int32_t exportBank(lumo::presets::CCPFileIO* file) = 0;
  virtual int32_t exportSubBank(lumo::presets::CCPFileIO* file) = 0;
  virtual int32_t exportPreset(lumo::presets::CCPFileIO* file) = 0;
  // Reads a bank file into a new user bank; a corrupted file is reported in a box.
  virtual int32_t importBankFileFromEditor(lumo::presets::CCPFileIO* file) = 0;

  // ---- The tool bar (GUI thread) ----
  // Buffers for the current names hold this many bytes.
  static constexpr int kCurrentNameCapacity = 256;
  // The current bank, sub-bank and preset names (what the next save writes).
  virtual void copyCurrentNames(char* bank, char* subBank, char* preset) const = 0;
  // New current names; the next savePresetText renames the entries to them.
  virtual void setCurrentNames(const char* bank, const char* subBank, const char* preset) = 0;
  virtual bool bankHasSubBank(const char* name, int32_t bank) const = 0;
  virtual bool subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const = 0;
  // Writes the sound as it is now over an existing preset of a user bank,
  // which becomes the current preset; nothing is loaded. 0 when written, 1
  // when the slot is no preset of a user bank or the file cannot be written.
  virtual int32_t savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset) = 0;
  // The library's listener (not owned) hears its list changes, from any thread.
  virtual void addPresetTreeListener(PresetTreeListener* listener) = 0;
  virtual void removePresetTreeListener(PresetTreeListener* listener) = 0;
  // The oldest message of the engine for the editor (kind, track, value, spare); false when none.
  virtual bool takeEngineMessage(int32_t message[4]) = 0;
  // A new "Sound MAP" window; null while the plug-in has none to offer.
  virtual std::unique_ptr<ISoundMapWindow> createSoundMapWindow() { return nullptr; }

 protected:
  ~ILumoBrakVServices() = default;
};
