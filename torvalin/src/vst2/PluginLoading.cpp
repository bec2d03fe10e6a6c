/*
 * Loads a VST 2.4 library, finds its entry function, and runs logging checks on an opened effect.
 * RunInitChecks calls CheckEffectProperties first. That logs the names, the counts, each program
 * and each parameter, and three can-do answers. It then calls CheckEffectProcessing, which resumes
 * the effect, runs five silent 512-frame buffers through processReplacing and suspends it again.
 * Every dispatcher call made here passes 0 as the float argument. CheckPlatform only logs type
 * sizes and always answers true.
 */
#include "torvalin/src/vst2/PluginLoading.h"

#include "torvalin/src/log/CLog.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kInit = "init";
// Every text buffer here has this size and starts zero-filled. The last byte is forced to zero
// after the call, so a plug-in that writes no terminator still gives a bounded string.
constexpr std::size_t kTextSize = 256;
constexpr VstInt32 kCheckFrames = 512;
constexpr int kCheckBuffers = 5;

VstIntPtr Dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
  // The float argument is always 0, so this helper cannot serve any opcode that reads it.
  return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
}

std::string Text(AEffect* effect, VstInt32 opcode, VstInt32 index = 0) {
  char text[kTextSize] = {};
  Dispatch(effect, opcode, index, 0, text);
  text[kTextSize - 1] = '\0';
  return text;
}

// Maps effCanDo answers: -1 means no, 0 means unknown and 1 means yes. Any other value shows as
// question marks.
const char* CanDoAnswer(VstIntPtr answer) {
  switch (answer) {
    case -1: return "definitely not!";
    case 0: return "don't know";
    case 1: return "yes";
    default: return "?????";
  }
}

}  // namespace

VstPluginEntryProc LoadPluginEntry(std::unique_ptr<CDynamicLibrary>& slot, const std::string& path) {
  slot = std::make_unique<CDynamicLibrary>();
  if (!slot->Load(path, true)) {
    LogNotice("process", "Library not found - Path = ", path);
    return nullptr;
  }
  LogNotice("process", "Loaded.");
  // The names are tried in this order and the first exported one wins. The library stays loaded in
  // the slot even when none of them is found.
  for (const char* name : {"VSTPluginMain", "main", "main_macho"})
    if (auto* entry = slot->GetFunction<AEffect*(audioMasterCallback)>(name)) return entry;
  return nullptr;
}

bool CheckPlatform() {
  LogDebug(kInit, "*** This is a ", sizeof(void*) * 8, " Bit Build! ***");
  LogDebug(kInit, "VstIntPtr = ", sizeof(VstIntPtr), " Bytes, VstInt32 = ", sizeof(VstInt32),
           " Bytes, Pointer = ", sizeof(void*), " Bytes, AEffect = ", sizeof(AEffect), " Bytes");
  return true;
}

void RunInitChecks(CDynamicLibrary*, AEffect* effect) {
  if (effect == nullptr) return;
  LogDebug(kInit, "HOST> Init check sequence...");
  CheckEffectProperties(effect);
  CheckEffectProcessing(effect);
  LogDebug(kInit, "HOST> Done...");
}

void CheckEffectProperties(AEffect* effect) {
  LogDebug(kInit, "HOST> Gathering properties...");
  LogDebug(kInit, "Name = ", Text(effect, effGetEffectName));
  LogDebug(kInit, "Vendor = ", Text(effect, effGetVendorString));
  LogDebug(kInit, "Product = ", Text(effect, effGetProductString));
  LogDebug(kInit, "numPrograms = ", effect->numPrograms);
  LogDebug(kInit, "numParams = ", effect->numParams);
  LogDebug(kInit, "numInputs = ", effect->numInputs);
  LogDebug(kInit, "numOutputs = ", effect->numOutputs);

  for (VstInt32 i = 0; i < effect->numPrograms; ++i) {
    char name[kTextSize] = {};
    // When the indexed lookup answers 0, the program is selected and its current name is read
    // instead. The effect is then left on the last program handled this way.
    if (Dispatch(effect, effGetProgramNameIndexed, i, 0, name) == 0) {
      Dispatch(effect, effSetProgram, 0, i);
      Dispatch(effect, effGetProgramName, 0, 0, name);
    }
    name[kTextSize - 1] = '\0';
    LogDebug(kInit, "Program ", i, ": ", name);
  }
  LogDebug(kInit, "Iterate Program OK");

  for (VstInt32 j = 0; j < effect->numParams; ++j) {
    const std::string name = Text(effect, effGetParamName, j);
    const std::string label = Text(effect, effGetParamLabel, j);
    const std::string display = Text(effect, effGetParamDisplay, j);
    LogDebug(kInit, "Param ", j, ": ", name, "[", display, ",", label, "] normalized = ",
             effect->getParameter(effect, j));
  }
  LogDebug(kInit, "Iterate parameters OK");

  for (const char* capability : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"}) {
    LogDebug(kInit, "Can do ", capability);
    // The capability name travels in ptr, as effCanDo expects.
    LogDebug(kInit, CanDoAnswer(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>(capability))));
    LogDebug(kInit, "");
  }
  LogDebug(kInit, "Can-Do OK");
}

void CheckEffectProcessing(AEffect* effect) {
  // A negative channel count is treated as zero.
  const auto inputs = static_cast<std::size_t>(std::max(0, effect->numInputs));
  const auto outputs = static_cast<std::size_t>(std::max(0, effect->numOutputs));
  // There is one zeroed 512-float buffer per channel, inputs first and outputs after them. Keeping
  // them in one vector lets one pointer array serve both sides.
  std::vector<std::vector<float>> buffers(inputs + outputs, std::vector<float>(kCheckFrames, 0.0f));
  std::vector<float*> pointers;
  for (auto& buffer : buffers) pointers.push_back(buffer.data());
  // A side with no channels is passed as null.
  float** in = inputs > 0 ? pointers.data() : nullptr;
  float** out = outputs > 0 ? pointers.data() + inputs : nullptr;

  LogDebug(kInit, "HOST> Resume effect...");
  // The effect is resumed before processing and suspended after it, so these checks leave it
  // suspended.
  Dispatch(effect, effMainsChanged, 0, 1);
  for (int i = 0; i < kCheckBuffers; ++i) {
    LogDebug(kInit, "HOST> Process Replacing...");
    // An effect without processReplacing gets no audio here, but all five iterations still log.
    if (effect->processReplacing != nullptr) effect->processReplacing(effect, in, out, kCheckFrames);
  }
  LogDebug(kInit, "HOST> Suspend effect...");
  Dispatch(effect, effMainsChanged, 0, 0);
}
