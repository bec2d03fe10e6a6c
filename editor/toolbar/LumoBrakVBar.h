#pragma once
// The tool bar: the 1016 x 31 strip at the top of the editor with the preset
// navigation (bank, sub-bank and preset names as editable fields, their
// menus, previous and next, save, "Save As", export and import), the MIDI
// channel, polyphony and keyboard-mode menus, the section switches (chorus,
// delay, matrix, vocal filter, motion recorder), the record button, the
// Sound MAP button, the page button, the MIDI lamp and the MIDI-learn
// controls. Everything it does to the plug-in goes through the instrument
// interface and the plug-in's services.
//
// Threads. The tool bar lives on the GUI thread: construction, commands,
// idle and drawing. The library's list changes and the editor's preset
// change may be told from any thread: they only raise atomic flags, and the
// next idle rebuilds the menus and shows the names. Parameter changes and
// the modified mark reach it through the GUI interface on the GUI thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/learn/LearnMenuSupport.h"
#include "editor/toolbar/PresetMenus.h"
#include "editor/toolbar/SMToolbarSupport.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CViewContainer.h"
#include "plugin/api/VstInstInterface.h"
#include "presets/PresetTreeListener.h"
#include "widgets/AParameterReceptor.h"

class CKickButton;
class CMovieBitmap;
class COnOffButton;
class COptionMenu;
class CTextEdit;
class CTooltipSupport;
class LumoBrakVInterface;

class LumoBrakVBar : public CViewContainer,
                     public CControlListener,
                     public AParameterReceptor,
                     public PresetTreeListener,
                     public LumoBrakVPresetModifListener,
                     public PageChangedListener,
                     public SMToolbarSupport,
                     public LearnMenuSupportListener {
 public:
  static constexpr int kWidth = 1016;
  static constexpr int kHeight = 31;
  static constexpr std::int64_t kLampHoldMs = 500;
  static constexpr std::int64_t kRecordLitMs = 300;
  static constexpr std::int64_t kRecordDarkMs = 200;
  static constexpr int kTooltipDelayMs = 500;

  enum RecordState { kRecordIdle = 0, kRecordArmedLit = 1, kRecordArmedDark = 2, kRecording = 3 };

  // Engine messages to the editor (kind, track, value, spare).
  static constexpr int32_t kRecordingStarted = 0;
  static constexpr int32_t kRecordingStopped = 1;

  LumoBrakVBar(const CRect& size, CFrame* frame, CBitmap* background, LumoBrakVInterface* instrument,
               LumoBrakVGuiInterface* gui);
  ~LumoBrakVBar() override;

  // ---- drawing: nothing while a rebuild waits ----
  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& updateRect) override;

  // Called by the editor's idle: lamp, deferred rebuilds and names, the
  // Sound MAP window's preset, switch-on requests, record blink, one engine message.
  void idle();

  // ---- CControlListener: every control of the tool bar ----
  void valueChanged(CControl* control) override;

  // ---- AParameterReceptor ----
  void parameterChanged(int id, float value) override;

  // ---- PresetTreeListener: any thread ----
  void banksChanged() override { rebuild_ = true; }
  void subBanksChanged() override { rebuild_ = true; }
  void presetsChanged() override { rebuild_ = true; }

  // ---- LumoBrakVPresetModifListener ----
  void presetModified() override;
  void presetUnmodified() override;

  // ---- PageChangedListener ----
  void pageChanged(int page) override;

  // ---- LearnMenuSupportListener ----
  void learnMenuClosing() override;

  // ---- SMToolbarSupport ----
  void closeWindow() override;

  // The editor's preset change (a program change from MIDI, the sound map):
  // the mark goes and the menus and names are rebuilt at the next idle. Any thread.
  void presetChanged();

  // ---- what the tool bar shows (tests) ----
  CControl* control(long tag) const;
  CTextEdit* nameField(long tag) const;
  const PresetMenus& presetMenus() const { return menus_; }
  const LearnMenuSupport& learnMenu() const { return learn_; }
  bool isModified() const { return modified_.load(); }
  bool rebuildPending() const { return rebuild_.load(); }
  bool namesPending() const { return namesPending_.load(); }
  int recordState() const { return recordState_; }
  bool lampLit() const { return lampLit_; }
  const std::string& shownPresetName() const { return presetName_; }

 private:
  void buildControls(CFrame* frame);
  template <typename Control>
  Control* addControl(Control* control, const char* tooltip);
  void addPicture(int picture, int left, int top, int right, int bottom);
  void rebuildPresetMenus();
  void showPresetNames();
  // The commands, by kind of control.
  void renameCurrent(long tag, const std::string& text);
  bool nameIsTaken(long tag, const std::string& text);
  void presetMenuChosen(COptionMenu* menu);
  void setRecordButtonState(int state);
  void handleEngineMessage(const int32_t message[4]);
  void switchOnRequested(int index);
  void setControlValue(long tag, float value);
  std::int64_t now() const;

  LumoBrakVInterface* instrument_;
  LumoBrakVGuiInterface* gui_;
  ILumoBrakVServices* services_;
  LearnMenuSupport learn_;
  PresetMenus menus_;
  CTooltipSupport* tooltips_ = nullptr;
  CFrame* tooltipFrame_ = nullptr;

  CTextEdit* bankField_ = nullptr;
  CTextEdit* subBankField_ = nullptr;
  CTextEdit* presetField_ = nullptr;
  CMovieBitmap* lamp_ = nullptr;
  COnOffButton* recordButton_ = nullptr;
  COnOffButton* motionButton_ = nullptr;
  COnOffButton* soundMapButton_ = nullptr;
  CKickButton* pageButton_ = nullptr;

  std::string bankName_;
  std::string subBankName_;
  std::string presetName_;
  std::atomic<bool> modified_{false};
  std::atomic<bool> rebuild_{false};
  std::atomic<bool> namesPending_{false};
  // Switch-on requests of the vocal filter, motion recorder, matrix, chorus and delay.
  std::atomic<bool> switchOn_[5] = {};
  bool lampLit_ = false;
  std::int64_t lampOffAt_ = 0;
  int recordState_ = kRecordIdle;
  std::int64_t recordToggleAt_ = 0;
};
