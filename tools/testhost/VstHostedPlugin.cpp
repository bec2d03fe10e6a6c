/*
 * Hosts a VST 2.4 plug-in in-process. load or loadLinked obtains an AEffect through its entry
 * point, open prepares it for the configured rate and block size, and render drives it block by
 * block, delivering scheduled MIDI before each block. Calls from the plug-in arrive at one static
 * callback, which finds the owning object through a global registry keyed by AEffect. While the
 * entry point runs, the callback uses the thread-local constructing pointer instead. Requests are
 * answered from the settings and optionally recorded, and editor calls go through the dispatcher.
 */
#include "tools/testhost/VstHostedPlugin.h"

#include "platform/vst2/HeadlessEditor.h"

#include "platform/vst2/VstStrings.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace lumo::host {

namespace {

using EntryProc = AEffect* (*)(audioMasterCallback);

// Which host object answers a plug-in's request: found by its AEffect, or,
// while the entry point runs and the AEffect is not known yet, the host that
// is constructing on this thread.
std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<const AEffect*, VstHostedPlugin*>& registry() {
  static std::unordered_map<const AEffect*, VstHostedPlugin*> table;
  return table;
}
// Set only while an entry point runs inside create, and restored afterwards, so nested creation
// keeps the outer value.
thread_local VstHostedPlugin* constructing = nullptr;

// A plug-in asks from its audio thread (the time, every block), where a host
// takes no lock: each thread keeps the last answer it looked up, good while
// the registry has not changed since.
std::atomic<std::uint64_t> registryChanges{0};
// One cached answer per thread; changes holds the registry generation at which it was read.
struct LastLookUp {
  const AEffect* effect = nullptr;
  VstHostedPlugin* host = nullptr;
  std::uint64_t changes = 0;
};
thread_local LastLookUp lastLookUp;

VstHostedPlugin* registeredHost(const AEffect* effect) {
  // Fast path: with the same effect and no registration or removal since the cached lookup, no
  // lock is taken. The acquire pairs with the release increments in create and close.
  const std::uint64_t changes = registryChanges.load(std::memory_order_acquire);
  if (lastLookUp.effect == effect && lastLookUp.changes == changes) return lastLookUp.host;
  std::lock_guard<std::mutex> guard(registryLock());
  const auto found = registry().find(effect);
  VstHostedPlugin* host = found != registry().end() ? found->second : nullptr;
  // The counter only changes under this same lock, so this value matches the table just searched.
  // A null answer is cached too.
  lastLookUp = {effect, host, registryChanges.load(std::memory_order_relaxed)};
  return host;
}

const char* const kHostCanDo[] = {
    "sendVstEvents",  "sendVstMidiEvent", "sendVstTimeInfo",  "receiveVstEvents", "receiveVstMidiEvent",
    "sizeWindow",     "supplyIdle",       "startStopProcess", "sendVstMidiEventFlagIsRealtime",
};

constexpr const char* kHostVendor = "Lumo";
constexpr const char* kHostProduct = "lumohost";
constexpr VstIntPtr kHostVendorVersion = 1000;
constexpr std::size_t kTextBufferLen = 256;

}  // namespace

VstHostedPlugin::VstHostedPlugin(HostSettings settings) : settings_(settings) {
  // A block size of zero or below becomes 1, so render always advances.
  settings_.blockSize = std::max(1, settings_.blockSize);
}

VstHostedPlugin::~VstHostedPlugin() { close(); }

bool VstHostedPlugin::load(const std::string& path) {
  if (library_ != nullptr || effect_ != nullptr) close();
  error_.clear();
  // RTLD_NODELETE, when requested, keeps the code mapped after dlclose.
  library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (settings_.keepLibraryMapped ? RTLD_NODELETE : 0));
  if (library_ == nullptr) {
    const char* why = ::dlerror();
    error_ = std::string("cannot load ") + path + ": " + (why != nullptr ? why : "unknown reason");
    return false;
  }
  entryName_ = "VSTPluginMain";
  // VSTPluginMain is tried first, with main as the fallback; entryName_ records the one that was
  // used.
  auto entry = reinterpret_cast<EntryProc>(::dlsym(library_, "VSTPluginMain"));
  if (entry == nullptr) {
    entryName_ = "main";
    entry = reinterpret_cast<EntryProc>(::dlsym(library_, "main"));
  }
  if (entry == nullptr) {
    error_ = path + " exports neither VSTPluginMain nor main";
    unload();
    return false;
  }
  // A library whose entry refuses or gives no valid effect is unloaded here, since create never
  // touches library_.
  if (create(entry, path)) return true;
  unload();
  return false;
}

bool VstHostedPlugin::loadLinked(AEffect* (*entry)(audioMasterCallback), const std::string& name) {
  if (library_ != nullptr || effect_ != nullptr) close();
  error_.clear();
  entryName_ = name;
  return create(entry, name);
}

bool VstHostedPlugin::create(AEffect* (*entry)(audioMasterCallback), const std::string& name) {
  // The previous value is restored afterwards, so a plug-in created from inside another entry call
  // still routes to the right host.
  VstHostedPlugin* outer = constructing;
  constructing = this;
  AEffect* created = entry(&VstHostedPlugin::hostCallback);
  constructing = outer;

  // On a null or wrong-magic answer, nothing is registered and effect_ stays null.
  if (created == nullptr) {
    error_ = name + ": the plug-in refused to be created";
    return false;
  }
  if (created->magic != kEffectMagic) {
    error_ = name + ": the entry answered no VST 2.4 effect";
    return false;
  }
  effect_ = created;
  {
    std::lock_guard<std::mutex> guard(registryLock());
    // Registering bumps the generation, so every thread's cached lookup is retried under the lock.
    registry()[effect_] = this;
    registryChanges.fetch_add(1, std::memory_order_release);
  }
  return true;
}

void VstHostedPlugin::open() {
  // Nothing is sent without an effect or when the plug-in is already opened, so repeated calls
  // send nothing twice.
  if (effect_ == nullptr || opened_) return;
  // The order is: open, sample rate (passed in opt as a float), block size (passed in value),
  // resume, start processing.
  dispatch(effOpen);
  dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings_.sampleRate));
  dispatch(effSetBlockSize, 0, settings_.blockSize);
  dispatch(effMainsChanged, 0, 1);
  dispatch(effStartProcess);
  const auto block = static_cast<std::size_t>(settings_.blockSize);
  // Negative channel counts are treated as zero. Each buffer holds one block, and render never
  // refills the zeroed inputs.
  inputBuffers_.assign(static_cast<std::size_t>(std::max(0, effect_->numInputs)), std::vector<float>(block, 0.0f));
  outputBuffers_.assign(static_cast<std::size_t>(std::max(0, effect_->numOutputs)), std::vector<float>(block, 0.0f));
  // The position restarts at 0 on every open, and the time info is refreshed so that a time
  // request before the first render sees frame 0.
  position_ = 0;
  updateTimeInfo();
  opened_ = true;
}

void VstHostedPlugin::close() {
  if (effect_ != nullptr) {
    if (opened_) {
      // Stop and suspend are sent only if open() ran.
      dispatch(effStopProcess);
      dispatch(effMainsChanged, 0, 0);
    }
    // effClose deletes the plug-in object; it may still call us meanwhile.
    effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    {
      std::lock_guard<std::mutex> guard(registryLock());
      // The effect is removed from the registry only after effClose returns, so callbacks made
      // during effClose still find this host.
      registry().erase(effect_);
      registryChanges.fetch_add(1, std::memory_order_release);
    }
    effect_ = nullptr;
  }
  opened_ = false;
  unload();
}

void VstHostedPlugin::unload() {
  if (library_ != nullptr) ::dlclose(library_);
  library_ = nullptr;
}

VstIntPtr VstHostedPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // With no effect, every dispatch answers 0, which getChunk and editorSize treat as failure.
  if (effect_ == nullptr) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string VstHostedPlugin::queryText(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
  // A zeroed buffer plus a forced terminator keeps the result within 255 characters, even for an
  // unterminated answer.
  char text[kTextBufferLen] = {};
  dispatch(opcode, index, value, text);
  text[kTextBufferLen - 1] = '\0';
  return text;
}

float VstHostedPlugin::getParameter(VstInt32 index) {
  return effect_ != nullptr ? effect_->getParameter(effect_, index) : 0.0f;
}

void VstHostedPlugin::setParameter(VstInt32 index, float value) {
  if (effect_ != nullptr) effect_->setParameter(effect_, index, value);
}

// The bytes are copied out at once; preset goes in index (1 for a program, 0 for a bank). An empty
// vector means no chunk or no effect.
std::vector<std::uint8_t> VstHostedPlugin::getChunk(bool preset) {
  void* data = nullptr;
  const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
  if (data == nullptr || size <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

VstIntPtr VstHostedPlugin::setChunk(const std::vector<std::uint8_t>& data, bool preset) {
  // The plug-in reads the bytes during the call; a copy keeps the caller's
  // vector untouched whatever the plug-in does.
  std::vector<std::uint8_t> copy(data);
  return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(copy.size()),
                  copy.empty() ? nullptr : copy.data());
}

// ---- MIDI and audio -------------------------------------------------------------

void VstHostedPlugin::scheduleMidi(std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  ScheduledMidi message;
  message.frame = frame;
  message.bytes[0] = status;
  message.bytes[1] = data1;
  message.bytes[2] = data2;
  // Stable insertion keeps messages of one frame in the order given.
  const auto at = std::upper_bound(pending_.begin(), pending_.end(), frame,
                                   [](std::int64_t f, const ScheduledMidi& m) { return f < m.frame; });
  // Example: with pending frames 0, 10, 10, 20, a new message at frame 10 goes after both existing
  // 10s and before 20.
  pending_.insert(at, message);
}

void VstHostedPlugin::scheduleMidi(const std::vector<ScheduledMidi>& messages) {
  // Each message is inserted on its own, so the input need not be sorted.
  for (const auto& m : messages) scheduleMidi(m.frame, m.bytes[0], m.bytes[1], m.bytes[2]);
}

void VstHostedPlugin::deliverEventsFor(std::int64_t blockStart, int blockFrames) {
  const std::int64_t blockEnd = blockStart + blockFrames;
  std::size_t count = 0;
  while (count < pending_.size() && pending_[count].frame < blockEnd) ++count;
  // pending_ is sorted, so the messages that are due form a prefix: every one before blockEnd,
  // including overdue ones.
  if (count == 0) return;

  blockEvents_.assign(count, VstMidiEvent{});
  for (std::size_t i = 0; i < count; ++i) {
    const ScheduledMidi& m = pending_[i];
    VstMidiEvent& event = blockEvents_[i];
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    // Overdue messages are clamped to offset 0. For example, with blockStart 512, frame 500 gives
    // 0 and frame 600 gives 88.
    event.deltaFrames = static_cast<VstInt32>(std::max<std::int64_t>(0, m.frame - blockStart));
    event.flags = kVstMidiEventIsRealtime;
    for (int b = 0; b < 3; ++b) event.midiData[b] = static_cast<char>(m.bytes[b]);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));

  // VstEvents ends in a variable-length array of pointers.
  eventsRecord_.assign(offsetof(VstEvents, events) + count * sizeof(VstEvent*), 0);
  // Both arrays are members, so the list handed to the plug-in stays valid until the next block
  // rebuilds it.
  auto* list = reinterpret_cast<VstEvents*>(eventsRecord_.data());
  list->numEvents = static_cast<VstInt32>(count);
  auto** pointers = reinterpret_cast<VstEvent**>(eventsRecord_.data() + offsetof(VstEvents, events));
  for (std::size_t i = 0; i < count; ++i) pointers[i] = reinterpret_cast<VstEvent*>(&blockEvents_[i]);
  dispatch(effProcessEvents, 0, 0, list);
}

void VstHostedPlugin::updateTimeInfo() {
  VstTimeInfo& t = timeInfo_;
  t = VstTimeInfo{};
  t.samplePos = static_cast<double>(position_);
  t.sampleRate = settings_.sampleRate;
  t.tempo = settings_.tempo;
  // Counts quarter notes from the start; for example, frame 96000 at 48000 Hz and 120 BPM is 2 s,
  // which gives a ppqPos of 4.0.
  t.ppqPos = t.samplePos / settings_.sampleRate * settings_.tempo / 60.0;
  t.timeSigNumerator = 4;
  t.timeSigDenominator = 4;
  // Start of the current 4/4 bar in quarter notes; for example, a ppqPos of 5.5 gives 4.0.
  t.barStartPos = std::floor(t.ppqPos / 4.0) * 4.0;
  t.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
}

void VstHostedPlugin::render(std::int64_t frames, AudioChannels& output) {
  // Nothing is appended without an opened effect or for zero or negative frames.
  if (effect_ == nullptr || !opened_ || frames <= 0) return;
  // There is one channel per plug-in output, and frames are appended to whatever each channel
  // already holds.
  output.resize(outputBuffers_.size());
  std::vector<float*> inputs(inputBuffers_.size());
  std::vector<float*> outputs(outputBuffers_.size());
  for (std::size_t c = 0; c < inputs.size(); ++c) inputs[c] = inputBuffers_[c].data();
  for (std::size_t c = 0; c < outputs.size(); ++c) outputs[c] = outputBuffers_[c].data();
  // processReplacing is used only when the plug-in both flags it and provides it; otherwise
  // process runs on buffers cleared just before.
  const bool replacing = (effect_->flags & effFlagsCanReplacing) != 0 && effect_->processReplacing != nullptr;

  while (frames > 0) {
    // The last block may be shorter; for example, 1000 frames at a block size of 256 run as 256,
    // 256, 256, 232.
    const int block = static_cast<int>(std::min<std::int64_t>(frames, settings_.blockSize));
    updateTimeInfo();
    // inProcess_ covers both event delivery and processing, so a process-level query from either
    // answers realtime.
    inProcess_ = true;
    deliverEventsFor(position_, block);
    for (auto& channel : outputBuffers_) std::fill(channel.begin(), channel.begin() + block, 0.0f);
    if (replacing) effect_->processReplacing(effect_, inputs.data(), outputs.data(), block);
    else if (effect_->process != nullptr) effect_->process(effect_, inputs.data(), outputs.data(), block);
    inProcess_ = false;
    for (std::size_t c = 0; c < outputBuffers_.size(); ++c)
      output[c].insert(output[c].end(), outputBuffers_[c].begin(), outputBuffers_[c].begin() + block);
    // position_ carries over between render calls, so consecutive renders continue the timeline.
    position_ += block;
    frames -= block;
  }
}

// Grows each channel's capacity by frames samples so that render's appends do not reallocate.
void VstHostedPlugin::prepareOutput(std::int64_t frames, AudioChannels& output) const {
  output.resize(outputBuffers_.size());
  if (frames <= 0) return;
  for (auto& channel : output) {
    const std::size_t kept = channel.size();
    channel.resize(kept + static_cast<std::size_t>(frames));  // writes every page once
    channel.resize(kept);                                     // the capacity stays
  }
}

// ---- Host requests -----------------------------------------------------------------

VstIntPtr VstHostedPlugin::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt) {
  // The lookup goes by effect first; constructing covers calls made before create has registered
  // the effect.
  VstHostedPlugin* host = effect != nullptr ? registeredHost(effect) : nullptr;
  if (host == nullptr) host = constructing;
  // With no host found, only a version request gets a nonzero answer.
  if (host == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
  return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr VstHostedPlugin::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  if (opcode >= 0 && opcode < static_cast<VstInt32>(callCounts_.size()))
    callCounts_[static_cast<std::size_t>(opcode)].fetch_add(1, std::memory_order_relaxed);
  switch (opcode) {
    case audioMasterAutomate: {
      // Automation and unknown requests are stored only when recordRequests is set, under
      // recordLock_, which the readers also take.
      if (!settings_.recordRequests) return 0;
      std::lock_guard<std::mutex> guard(recordLock_);
      automation_.push_back({index, opt});
      return 0;
    }
    case audioMasterVersion:
      return settings_.versionAnswer;
    case audioMasterIdle:
      return 0;
    case audioMasterWantMidi:
      wantsMidi_ = true;
      return 1;
    case audioMasterGetTime:
      if (settings_.onTimeRequest != nullptr) settings_.onTimeRequest(settings_.timeRequestContext);
      // Returns the address of timeInfo_, which render refreshes before each block.
      return reinterpret_cast<VstIntPtr>(&timeInfo_);
    case audioMasterGetSampleRate:
      // The rate is truncated to an integer, so 44100.5 answers 44100.
      return static_cast<VstIntPtr>(settings_.sampleRate);
    case audioMasterGetBlockSize:
      return settings_.blockSize;
    case audioMasterGetCurrentProcessLevel:
      return inProcess_ ? kVstProcessLevelRealtime : kVstProcessLevelUser;
    case audioMasterCanDo: {
      // A null query answers 0; anything else needs an exact, case-sensitive match in kHostCanDo.
      if (ptr == nullptr) return 0;
      const char* text = static_cast<const char*>(ptr);
      for (const char* known : kHostCanDo)
        if (std::strcmp(text, known) == 0) return 1;
      return 0;
    }
    case audioMasterGetVendorString:
      lumo::vst::copyToBuffer(static_cast<char*>(ptr), kVstMaxVendorStrLen, kHostVendor);
      return ptr != nullptr ? 1 : 0;
    case audioMasterGetProductString:
      lumo::vst::copyToBuffer(static_cast<char*>(ptr), kVstMaxProductStrLen, kHostProduct);
      return ptr != nullptr ? 1 : 0;
    case audioMasterGetVendorVersion:
      return kHostVendorVersion;
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterSizeWindow:
      return 1;
    default: {
      if (!settings_.recordRequests) return 0;
      std::lock_guard<std::mutex> guard(recordLock_);
      otherCalls_.push_back({opcode, index, value});
      return 0;
    }
  }
}

std::vector<AutomationCall> VstHostedPlugin::automation() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return automation_;
}

std::vector<HostCall> VstHostedPlugin::otherCalls() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return otherCalls_;
}

int VstHostedPlugin::callCount(VstInt32 opcode) const {
  return opcode >= 0 && opcode < static_cast<VstInt32>(callCounts_.size())
             ? callCounts_[static_cast<std::size_t>(opcode)].load(std::memory_order_relaxed)
             : 0;
}

void VstHostedPlugin::clearRecords() {
  std::lock_guard<std::mutex> guard(recordLock_);
  automation_.clear();
  otherCalls_.clear();
  for (auto& count : callCounts_) count.store(0, std::memory_order_relaxed);
}

// ---- Editor ----

bool VstHostedPlugin::editorSize(int& width, int& height) {
  ERect* rect = nullptr;
  // Fails when the plug-in answers 0 or leaves the rectangle null. The size is right minus left by
  // bottom minus top.
  if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return false;
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  return true;
}

bool VstHostedPlugin::openEditor(void* parentWindow) { return dispatch(effEditOpen, 0, 0, parentWindow) != 0; }

void VstHostedPlugin::idleEditor() { dispatch(effEditIdle); }

void VstHostedPlugin::closeEditor() { dispatch(effEditClose); }

bool VstHostedPlugin::editorPicture(int width, int height, std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0) return false;
  // The pixel array is sized to width × height and zeroed before the plug-in draws into it.
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  lumo::vst2::HeadlessPicture picture{width, height, pixels.data()};
  return dispatch(effVendorSpecific, lumo::vst2::kHeadlessEditorSelector, lumo::vst2::kHeadlessRender, &picture) != 0;
}

bool VstHostedPlugin::editorMouse(int kind, int x, int y, int buttons, float distance) {
  lumo::vst2::HeadlessMouseEvent event{kind, x, y, buttons, distance};
  return dispatch(effVendorSpecific, lumo::vst2::kHeadlessEditorSelector, lumo::vst2::kHeadlessMouse, &event) != 0;
}

}  // namespace lumo::host
