#pragma once
// The sound map's operations on the plug-in: its presets, parameters,
// program record, file paths and process lock. The sound map reaches the
// plug-in only through this interface; the operations join with the map.
class ISoundMapSupport {
 public:
  virtual ~ISoundMapSupport() = default;
};
