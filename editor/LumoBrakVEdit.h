#pragma once
// The instrument's editor as the plug-in object sees it. It registers with
// the plug-in, answers the host's size request, keeps the key lights and the
// preset-changed mark and takes parameter changes. On open it shows a frame
// of the editor's size in the host's window (or headless without one) with
// the classic page's picture and the tool bar's strip; the panels and
// widgets are built on top of it. It reaches the plug-in only through
// ILumoBrakVServices.

#include <array>
#include <atomic>

#include "platform/gui/AEffGUIEditor.h"
#include "plugin/api/ILumoBrakVEdit.h"
#include "plugin/api/VstInstInterface.h"

class AudioEffect;

class LumoBrakVEdit : public AEffGUIEditor, public ILumoBrakVEdit {
 public:
  static constexpr int kWidth = 1016;
  static constexpr int kHeight = 743;
  static constexpr int kExtraHeight = 25;
  // Control maps another process changed are looked for every this many idles.
  static constexpr int kIdlesPerFolderLook = 25;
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
  // The host's editor idle: takes up control maps another process changed,
  // applies the MIDI-learn assignments the audio thread queued since the
  // last idle, then the frame's idle; every kIdleCallsPerLibrarySync-th
  // call also picks up library changes other processes made.
  void idle() override;
  static constexpr int kIdleCallsPerLibrarySync = 42;

  // A parameter change (index below 100000) or the MIDI-learn state of
  // parameter index - 100000. Ignored while the editor is closing.
  void setParameter(VstInt32 index, float value) override;

  void noteOn(int note) override;
  void noteOff(int note) override;
  void presetChanged() override;
  void closeSoundMap() override {}
  void skinChanged() override {}

  bool isKeyLit(int note) const;
  bool presetChangePending() const { return presetChangePending_.load(); }
  bool isClosing() const { return closing_.load(); }

 private:
  void closeFrame();

  ILumoBrakVServices* services_ = nullptr;
  int idlesSinceLibrarySync_ = 0;
  std::atomic<bool> closing_{false};
  std::atomic<bool> presetChangePending_{false};
  int idlesSinceFolderLook_ = 0;
  std::array<std::atomic<bool>, kLastLitNote - kFirstLitNote + 1> litKeys_{};
};
