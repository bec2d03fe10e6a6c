#pragma once
// The instrument's facade for widgets, panels and the tool bar: parameters
// (with the MIDI-learn window's two range pseudo-parameters), notes, texts,
// the MIDI-learn operations on the plug-in's control maps, the knob mode by
// host, the preset library's queries and the composite preset operations
// (which end by clearing the modified mark), bank-file export and import
// through the file dialogs, and the vocal filter pad's points.
// GUI thread only. Reaches the plug-in only through ILumoBrakVServices.

#include <cstdint>
#include <memory>

#include "widgets/ADragableFormantGrid.h"
#include "widgets/InstrumentInterface.h"

class AMidiLearnWindow;
class ILumoBrakVServices;
class LumoBrakVGuiInterface;

class LumoBrakVInterface final : public InstrumentInterface, public ADragableFormantGridClient {
 public:
  // The learn window's range: minimum and maximum of the edited assignment.
  static constexpr int kLearnMinimumId = 253;
  static constexpr int kLearnMaximumId = 254;

  explicit LumoBrakVInterface(ILumoBrakVServices* plugin);
  ~LumoBrakVInterface() override;

  ILumoBrakVServices* services() const { return services_; }
  LumoBrakVGuiInterface* lumoGui() const;

  // ---- InstrumentInterface ----
  void setParameter(int id, float value) override;
  float getParameter(int id) override;
  void getParameterWithFlag(int id, float* value, bool* flag) override;
  void noteOn(int note, int velocity, int channel) override;
  int getKnobMode() override;
  void assignController(int type, int controller, int id) override;
  void removeAssignment(int id) override;
  int getAssignedControllerType(int id) override;
  int getAssignedController(int id) override;
  void setAssignmentMin(float value) override;
  void setAssignmentMax(float value) override;
  float getAssignmentMin(int type, int controller, int id) override;
  float getAssignmentMax(int type, int controller, int id) override;
  bool isLearning() override;
  void startLearning(int id) override;
  void stopLearning() override;
  // The learn window belongs to this interface: opening one closes the one
  // open; a closed window is kept until the next open or close (its own
  // close box may be what closes it) and goes with the interface at last.
  void openLearnWindow(AAssignableComponent* widget, int id) override;
  void closeLearnWindow() override;
  // Closes the window and frees every window held (the widget tree goes).
  void releaseLearnWindows();
  // The parameter whose learn window is open; -1 when none.
  int learnWindowParameter() const { return learnParameter_; }
  AMidiLearnWindow* learnWindow() const { return learnWindow_.get(); }

  // ---- ADragableFormantGridClient ----
  bool getPointPosition(int index, float* x, float* y) override;
  bool getCursorAmount(float* radius) override;
  int parameterIdFor(int item) override;

  // ---- editor state kept by the plug-in ----
  int getPanelPage();
  void setPanelPage(int page);
  bool takeMidiActivity();
  bool takeExternalInputOverload();
  int selectedMotionTrack() const { return selectedTrack_; }
  void setSelectedMotionTrack(int track) { selectedTrack_ = track; }

  // ---- composite preset operations: each ends by clearing the modified mark ----
  void selectPreset(int32_t bank, int32_t subBank, int32_t preset);
  void selectPreviousPreset();
  void selectNextPreset();
  // 0 when written.
  int32_t saveCurrentPreset();
  void saveCurrentPresetAndMark();
  // 0, or non-zero when nothing new was stored (the mark then stays).
  int32_t saveAsNewBank();
  int32_t saveAsNewSubBank(int32_t bank);
  int32_t saveAsNewPreset(int32_t bank, int32_t subBank);
  // Writes the current sound into a slot; a slot past the end makes a new entry.
  void saveToSlot(int32_t bank, int32_t subBank, int32_t preset);
  // The last user bank, the last sub-bank of a bank and the last preset of a
  // sub-bank are never deleted; factory banks never.
  void deleteBankIfAllowed(int32_t bank);
  void deleteSubBankIfAllowed(int32_t bank, int32_t subBank);
  void deletePresetIfAllowed(int32_t bank, int32_t subBank, int32_t preset);
  // Bank files through the file dialogs; a cancelled dialog writes nothing.
  void exportBank();
  void exportSubBank();
  void exportPreset();
  void importBank();

 private:
  enum class ExportKind { Bank, SubBank, Preset };
  void exportCurrent(ExportKind kind);
  void markSaved();

  ILumoBrakVServices* services_;
  int learnParameter_ = -1;
  std::unique_ptr<AMidiLearnWindow> learnWindow_;
  std::unique_ptr<AMidiLearnWindow> closedLearnWindow_;
  int selectedTrack_ = 0;
};
