#pragma once
// What a frame asks of the editor that owns it.

class CFrame;

class VSTGUIEditorInterface {
 public:
  virtual ~VSTGUIEditorInterface() = default;

  CFrame* getFrame() const { return frame; }
  // The knob mode the host chose (0 circular, 1 relative circular, 2 linear).
  virtual long getKnobMode() const { return 0; }
  // Open and close an edit gesture on a parameter (tells the host).
  virtual void beginEdit(long index) {}
  virtual void endEdit(long index) {}
  // Runs pending idle work while the GUI thread is held by a long gesture.
  virtual void doIdleStuff() {}

 protected:
  CFrame* frame = nullptr;
};
