#pragma once
// The map build behind a progress window: a JUCE thread (the builder) runs
// the build while a modal window titled "busy..." shows the progress bar, the
// step's text and a cancel button. Cancelling asks the build to stop at the
// next preset or step and waits for it: the thread is never abandoned or
// killed, whatever it holds.
//
// The build itself needs no window: runMapBuild (MapBuild.h) runs it on any
// thread, which is what the command-line tool does.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "soundmap/MapBuild.h"

class ISoundMapSupport;

namespace lumo::soundmap {

class PresetMapBuilder : public juce::ThreadWithProgressWindow, private MapBuildMonitor {
 public:
  // Told on the message thread once the thread has ended, with the result
  // (Cancelled when the cancel stopped the build).
  using Completion = std::function<void(const MapBuildResult&)>;

  explicit PresetMapBuilder(ISoundMapSupport& support);
  ~PresetMapBuilder() override;

  // Starts the build behind the window and returns at once; `done` follows.
  void launch(Completion done);
  // Runs the build behind the window until it ends (a modal loop); true when
  // it completed.
  bool runModally();

  const MapBuildResult& result() const { return result_; }

 private:
  void run() override;
  void threadComplete(bool userPressedCancel) override;
  void reportProgress(double progress, const std::string& status) override;
  bool stopRequested() override { return threadShouldExit(); }

  ISoundMapSupport& support_;
  MapBuildResult result_;
  Completion done_;
};

}  // namespace lumo::soundmap
