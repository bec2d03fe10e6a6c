#pragma once
// The eight rows of the modulation matrix for up to 32 voices. Each row scales
// its source by a per-voice amount and is itself a source: a source that
// gives one value per block (velocity, the LFO, the wheels) makes a row that
// gives one value per block; a per-sample source (VCO3, an amplifier output)
// makes a per-sample row with its history. A row no route reads is skipped;
// a voice that falls silent has its outputs zeroed once.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/SignalPort.h"

// Settings record of the rows, filled by the engine before init and setParam.
struct RowMessage {
  int32_t blockLength = lumo::engine::kBlockLength;
  int32_t historyLength = lumo::engine::kHistoryLength;
  int32_t voiceState = VOICE_IDLE;
  int32_t voiceCount = lumo::engine::kMaxVoices;
  int32_t voice = 0;
  int32_t row = 0;
  float amount = 0.0f;
};

class CModulationRows {
 public:
  static constexpr int kRows = 8;

  // setParam ids.
  static constexpr int kMsgAmount = 1;
  static constexpr int kMsgVoiceState = 2;
  static constexpr int kMsgVoiceCount = 5;
  // init mode that takes block, history and voice count from the setup.
  static constexpr int kSetupFromMessage = 5;

  // Amounts stay within the matrix's own range.
  static constexpr float kMaxAmount = 1.0f;

  CModulationRows() = default;
  ~CModulationRows() { freeBuffers(); }
  CModulationRows(const CModulationRows&) = delete;
  CModulationRows& operator=(const CModulationRows&) = delete;

  // Allocates the 8 x 32 output buffers. Returns 0, or 1 after freeing when an
  // allocation fails or the setup's dimensions are unusable.
  [[nodiscard]] int init(const RowMessage& setup, int mode, int sampleRate);
  void setSampleRate(float fs) { sampleRate_ = fs; }
  int setParam(const RowMessage& message, int id);
  // The amount (kMsgAmount) of the message's row for voices 0 to voices - 1,
  // as setParam gives it to each in turn.
  void setAmountForVoices(const RowMessage& message, int voices);
  // The state a voice-state message for `voice` finds: sent again, that
  // state changes nothing. -1 when such a message would change more.
  int32_t heldVoiceState(int voice) const { return voiceStates_[std::clamp(voice, 0, lumo::engine::kMaxVoices - 1)]; }


  // The row's source for one voice; 0 when set, 1 for a bad row or voice.
  int connectSource(int row, SignalPort* port, int voice);
  void disconnectSource(int row, int voice);
  // Counts a user of the row; the row renders only while it has users.
  SignalPort* getOutputPort(int row, int voice);
  void releaseOutputPort(int row);

  void render();
  void freeBuffers();
  // All notes off: every cell's output silent. The mixer reads a row's
  // output of the block before (it renders first): a voice started again in
  // the block of a new sound would otherwise take the last value of the
  // sound before.
  void clear();

  // Read-only views for tests.
  bool rowInUse(int row) const { return validRow(row) && rows_[row].inUse; }
  float amount(int row, int voice) const { return cell(row, voice).amount; }
  const SignalPort& outputPort(int row, int voice) const { return cell(row, voice).output; }
  int voiceCount() const { return voiceCount_; }

 private:
  struct Cell {
    int32_t state = VOICE_IDLE;
    bool previouslyActive = false;
    float amount = 1.0f;  // smoothed
    float target = 1.0f;
    SignalPort* source = nullptr;
    float* buffer = nullptr;  // history + block
    SignalPort output;
  };
  struct Row {
    Cell cells[lumo::engine::kMaxVoices];
    int users = 0;
    bool inUse = false;
    bool needsClear = false;
  };

  static bool validRow(int row) { return row >= 0 && row < kRows; }
  static bool validVoice(int voice) { return voice >= 0 && voice < lumo::engine::kMaxVoices; }
  const Cell& cell(int row, int voice) const;
  void zero(Cell& cell) const;
  void renderCell(Cell& cell) const;

  float sampleRate_ = 44100.0f;
  int blockLength_ = lumo::engine::kBlockLength;
  int historyLength_ = lumo::engine::kHistoryLength;
  int voiceCount_ = lumo::engine::kMaxVoices;
  float amountCoefficient_ = 1.0f;
  lumo::engine::EngineArray<float> storage_;  // every output buffer, side by side
  Row rows_[kRows];
  // Every row's cell of a voice takes the voice's state together: the state
  // kept once more here, where asking for it touches no cell.
  int32_t voiceStates_[lumo::engine::kMaxVoices] = {};
};
