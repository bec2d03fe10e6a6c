#pragma once
// The base of an editor drawn with this toolkit: the host's editor requests
// (size, open, idle, close, keys, knob mode) on one side, a CFrame on the
// other. The subclass builds its frame in open() (a CFrame on the host's
// window, or headless when the window is null) and deletes it in close().
//
// idle() runs JUCE's waiting messages on the host's GUI thread, then the
// frame's idle (redraw of what changed), unless a frame idle is already
// running further up the stack.

#include "platform/gui/VSTGUIEditorInterface.h"
#include "platform/vst2/AEffEditor.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
 public:
  explicit AEffGUIEditor(AudioEffect* effect);
  ~AEffGUIEditor() override;

  bool getRect(ERect** rect) override;
  // Stores the parent window (null: headless) and marks the editor open.
  bool open(void* ptr) override;
  // Marks the editor closed; the subclass deletes its frame first.
  void close() override;
  bool isOpen() override { return opened_; }
  void idle() override;
  // Keys go to the frame; true when a view used them.
  bool onKeyDown(VstKeyCode& keyCode) override;
  bool onKeyUp(VstKeyCode& keyCode) override;
  bool onWheel(float distance) override { return false; }
  // Stores the host's knob mode for the whole process.
  bool setKnobMode(VstInt32 mode) override;
  static VstInt32 knobMode();
  long getKnobMode() const override { return knobMode(); }

  // A parameter change the plug-in hands its editor.
  virtual void setParameter(VstInt32 index, float value) {}

  void beginEdit(long index) override;
  void endEdit(long index) override;
  void doIdleStuff() override { idle(); }

  VstIntPtr headlessRequest(VstIntPtr command, void* data) override;

 protected:
  ERect rect{};

 private:
  bool opened_ = false;
  bool inIdle_ = false;
};
