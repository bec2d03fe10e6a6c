#pragma once
// Base of a plug-in's editor: the host reaches it through the effEdit...
// requests of the plug-in's dispatcher. The plug-in owns its editor and
// deletes it when it is destroyed.

#include "platform/vst2/VstInterface.h"

class AudioEffect;

class AEffEditor {
public:
  // Registers the editor with its effect (when one is given), so the host
  // sees an editor from then on.
  explicit AEffEditor(AudioEffect* effect = nullptr);
  // Unregisters from the effect when still registered there.
  virtual ~AEffEditor();

  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  virtual AudioEffect* getEffect() { return effect; }

  // Hands the host the window size; *rect stays valid while the editor lives.
  virtual bool getRect(ERect** rect) {
    if (rect != nullptr) *rect = nullptr;
    return false;
  }
  // Opens the editor inside the host's parent window.
  virtual bool open(void* ptr) {
    systemWindow = ptr;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() { return systemWindow != nullptr; }
  // Called regularly by the host on its GUI thread while the editor is open.
  virtual void idle() {}

  // Keyboard, wheel and knob mode; true when the editor used the request.
  virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
  virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
  virtual bool onWheel(float distance) { return false; }
  virtual bool setKnobMode(VstInt32 mode) { return false; }

  // A request of our hosts' headless-editor protocol (vst2/HeadlessEditor.h);
  // 0 when the editor does not take it.
  virtual VstIntPtr headlessRequest(VstIntPtr command, void* data) { return 0; }

protected:
  AudioEffect* effect = nullptr;
  void* systemWindow = nullptr;  // the host's parent window while open
};
