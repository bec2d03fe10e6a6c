#include "soundmap/PresetMapBuilder.h"

namespace lumo::soundmap {
namespace {
// After a cancel the window waits for the build without a limit: the build
// checks for the request after every preset, so the wait is short, and a
// thread killed in the middle of the library walk would leave its locks held.
constexpr int kWaitWithoutLimit = -1;
}  // namespace

PresetMapBuilder::PresetMapBuilder(ISoundMapSupport& support)
    : juce::ThreadWithProgressWindow("busy...", true, true, kWaitWithoutLimit, {}, nullptr), support_(support) {}

PresetMapBuilder::~PresetMapBuilder() { stopThread(kWaitWithoutLimit); }

void PresetMapBuilder::launch(Completion done) {
  done_ = std::move(done);
  launchThread(juce::Thread::Priority::normal);
}

bool PresetMapBuilder::runModally() {
#if JUCE_MODAL_LOOPS_PERMITTED
  return runThread(juce::Thread::Priority::normal) && result_.outcome == MapBuildOutcome::Completed;
#else
  return false;
#endif
}

void PresetMapBuilder::run() { result_ = runMapBuild(support_, *this); }

void PresetMapBuilder::reportProgress(double progress, const std::string& status) {
  setProgress(progress);
  setStatusMessage(status);
}

// The thread has ended here (the window waited for it), so the result says
// what the build did, also when the cancel came too late to stop it.
void PresetMapBuilder::threadComplete(bool) {
  if (done_) done_(result_);
}

}  // namespace lumo::soundmap
