#pragma once
// The per-instance block the host fills before each process call, one
// pointer-sized slot per field; the effect description declares each field
// under its slot number.

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IMIDINode.h"

#include <cstddef>
#include <cstdint>

struct Torvalin_AlgorithmContext {
  std::int32_t* mMasterBypass;  // 0: non-zero means bypassed ("MasterBypassID")
  float* mSampleRate;           // 1
  AAX_IMIDINode* mMidiInput;    // 2: local input, all 16 channels
  AAX_IMIDINode* mMidiOutput;   // 3: local output, all 16 channels
  AAX_IMIDINode* mTransport;    // 4
  float** mInputs;              // 5: the stereo input stem
  float** mOutputs;             // 6: the stereo main output, then the 16 stereo aux stems
  std::int32_t* mBufferLength;  // 7: samples in every channel of this call
  void* mPrivateData;           // 8: an 8-byte block holding the instance's Torvalin_Parameters*
};

enum Torvalin_Field : AAX_CFieldIndex {
  kTorvalinField_MasterBypass = 0,
  kTorvalinField_SampleRate = 1,
  kTorvalinField_MidiInput = 2,
  kTorvalinField_MidiOutput = 3,
  kTorvalinField_Transport = 4,
  kTorvalinField_AudioIn = 5,
  kTorvalinField_AudioOut = 6,
  kTorvalinField_BufferLength = 7,
  kTorvalinField_PrivateData = 8,
};

constexpr int kTorvalinInputChannels = 2;
constexpr int kTorvalinAuxStems = 16;
constexpr int kTorvalinOutputChannels = 2 + 2 * kTorvalinAuxStems;  // 34
constexpr std::uint32_t kTorvalinPrivateDataSize = 8;

static_assert(offsetof(Torvalin_AlgorithmContext, mSampleRate) == kTorvalinField_SampleRate * sizeof(void*) &&
                  offsetof(Torvalin_AlgorithmContext, mInputs) == kTorvalinField_AudioIn * sizeof(void*) &&
                  offsetof(Torvalin_AlgorithmContext, mPrivateData) == kTorvalinField_PrivateData * sizeof(void*),
              "one pointer-sized slot per field");
