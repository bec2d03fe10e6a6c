#pragma once
// What the plug-in object tells its editor: keys to light, preset changes,
// closing the sound map and a change of skin.
class ILumoBrakVEdit {
 public:
  virtual void noteOn(int note) = 0;
  virtual void noteOff(int note) = 0;
  virtual void presetChanged() = 0;
  virtual void closeSoundMap() = 0;
  virtual void skinChanged() = 0;

 protected:
  ~ILumoBrakVEdit() = default;
};
