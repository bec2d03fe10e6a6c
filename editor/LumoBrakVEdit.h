#pragma once
// The instrument's editor as the plug-in object sees it: one per plug-in,
// living as long as it. On open it shows a frame of the editor's size in
// the host's window (or headless without one): the tool bar's strip at the
// top and the widget frame below it, whose root is the main panel.
//
// Threads and closing. open, close, idle and keys run on the host's GUI
// thread; setParameter, noteOn, noteOff and presetChanged may come from any
// thread at any time, also while the editor closes. They never touch a
// widget: a parameter change goes to the GUI interface, which hands changes
// from other threads over lock-free to the next idle; notes and the preset
// change only set flags that the idle reads. The two interfaces are made at
// the first open and kept until the editor is destroyed, so nothing those
// calls reach is ever freed under them. Closing tears down the widgets, the
// tool bar strip and the frame for every host alike; the next open builds
// them anew.

#include <array>
#include <atomic>

#include "editor/LibrarySyncCountdown.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CControl.h"
#include "plugin/api/ILumoBrakVEdit.h"
#include "plugin/api/VstInstInterface.h"

class AFrame;
class AudioEffect;
class CViewContainer;
class LumoBrakVGuiInterface;
class LumoBrakVBar;
class LumoBrakVInterface;
class LumoBrakVpanel;

class LumoBrakVEdit : public AEffGUIEditor, public CControlListener, public ILumoBrakVEdit {
 public:
  static constexpr int kWidth = 1016;
  static constexpr int kHeight = 743;
  static constexpr int kExtraHeight = 25;
  // Control maps another process changed are looked for every this many idles.
  static constexpr int kIdlesPerFolderLook = 25;
  // The preset library catches up with other processes at the 2nd idle,
  // then every this many idles.
  static constexpr int kIdleCallsPerLibrarySync = LibrarySyncCountdown::kRestart + 2;
  static constexpr int kToolBarHeight = 31;
  static constexpr int kFirstLitNote = 41;
  static constexpr int kLastLitNote = 84;
  static constexpr int kLearnStateBase = 100000;

  // `effect` is the plug-in's VST base (the editor registers with it),
  // `services` the same plug-in's services for the editor.
  LumoBrakVEdit(AudioEffect* effect, ILumoBrakVServices* services);
  ~LumoBrakVEdit() override;

  // Opens in the host's window; a null window gives a headless frame.
  bool open(void* ptr) override;
  void close() override;
  void idle() override;
  bool onKeyDown(VstKeyCode& keyCode) override;

  // A parameter change (index below 100000) or the MIDI-learn state of
  // parameter index - 100000. Any thread.
  void setParameter(VstInt32 index, float value) override;

  void noteOn(int note) override;
  void noteOff(int note) override;
  void presetChanged() override;
  void closeSoundMap() override;
  void skinChanged() override;

  // ---- CControlListener: controls that report to the editor ----
  void valueChanged(CControl* control) override;

  bool isKeyLit(int note) const;
  bool presetChangePending() const { return presetChangePending_.load(); }
  bool isClosing() const { return closing_.load(); }

  // What is open now (GUI thread; null while closed).
  AFrame* widgetFrame() const { return aframe_; }
  LumoBrakVpanel* mainPanel() const { return mainPanel_; }
  LumoBrakVBar* toolBar() const { return toolBar_; }
  // Made at the first open, kept until the editor goes.
  LumoBrakVInterface* instrumentInterface() const { return instrument_; }
  LumoBrakVGuiInterface* guiInterface() const { return gui_.load(); }
  const LibrarySyncCountdown& librarySync() const { return librarySync_; }

 private:
  void buildPanels(int x, int y);
  void closeFrame();
  void showLitKeys();

  ILumoBrakVServices* services_ = nullptr;
  LumoBrakVInterface* instrument_ = nullptr;
  std::atomic<LumoBrakVGuiInterface*> gui_{nullptr};
  AFrame* aframe_ = nullptr;
  LumoBrakVpanel* mainPanel_ = nullptr;
  LumoBrakVBar* toolBar_ = nullptr;
  LibrarySyncCountdown librarySync_;
  int idlesSinceFolderLook_ = 0;
  // Counted among the process's open editors (OpenEditors.h) while open.
  bool countedOpen_ = false;
  std::atomic<bool> closing_{false};
  std::atomic<bool> presetChangePending_{false};
  std::array<std::atomic<bool>, kLastLitNote - kFirstLitNote + 1> litKeys_{};
  // What the keyboard shows, GUI thread.
  std::array<bool, kLastLitNote - kFirstLitNote + 1> shownKeys_{};
};
