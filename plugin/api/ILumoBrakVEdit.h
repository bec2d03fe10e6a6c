#pragma once
// What the plug-in object tells its editor: parameter changes, keys to light,
// preset changes, closing the sound map and a change of skin. The plug-in
// holds its editor only through this interface.
class ILumoBrakVEdit {
 public:
  // A parameter change (index below 100000) or, for index 100000 + n, the
  // MIDI-learn state of parameter n.
  virtual void setParameter(int index, float value) = 0;
  virtual void noteOn(int note) = 0;
  virtual void noteOff(int note) = 0;
  virtual void presetChanged() = 0;
  virtual void closeSoundMap() = 0;
  virtual void skinChanged() = 0;

 protected:
  ~ILumoBrakVEdit() = default;
};
