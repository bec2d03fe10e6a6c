/*
 * Scales modulation sources per row and voice into buffers that other units read as sources. init
 * carves one allocation into 8 × kMaxVoices cells. Each cell holds history, then one block, and
 * its output port points just past the history. setParam and setAmountForVoices set target
 * amounts. Each render moves the amounts toward their targets and writes source × amount only for
 * rows that have users, zeroing a released row or a silenced voice once. getOutputPort and
 * releaseOutputPort keep the user count that decides this.
 */
#include "engine/units/rows/ModulationRows.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

using lumo::engine::allocateArray;
using lumo::engine::kMaxVoices;
using lumo::engine::UnitDimensions;
using lumo::engine::unitDimensions;

namespace {
// Amount smoothing: 0.003 ms per block, so an amount reaches its target
// within one block at any ordinary rate.
constexpr double kAmountTimeSeconds = 0.03 * 0.0001;
}  // namespace

int CModulationRows::init(const RowMessage& setup, int mode, int sampleRate) {
  // Re-init drops the old storage and resets every row first, so no cell keeps a pointer into
  // freed memory.
  freeBuffers();
  const UnitDimensions dimensions = unitDimensions(mode == kSetupFromMessage, setup);
  if (!dimensions.usable(1)) return 1;
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  voiceCount_ = dimensions.voiceCount;
  const std::size_t length = std::size_t(blockLength_ + historyLength_);
  storage_ = allocateArray<float>(length * kRows * kMaxVoices);
  if (!storage_) return 1;

  sampleRate_ = float(sampleRate);
  // A per-block one-pole coefficient. Example: 44 samples at 44100 Hz gives exp(-44 / 0.1323),
  // about exp(-333), so the coefficient rounds to 1.0 and an amount reaches its target in one
  // block.
  amountCoefficient_ = float(1.0 - std::exp(-double(blockLength_) / (double(sampleRate) * kAmountTimeSeconds)));
  float* memory = storage_.get();
  for (Row& row : rows_) {
    row = Row{};
    for (Cell& cell : row.cells) {
      cell.buffer = memory;
      memory += length;
      // Every output starts as a one-value-per-block port until renderCell copies a source's flag.
      cell.output.controlFlag = 1;
      cell.output.sharedFlag = 0;
      cell.output.samples = cell.buffer + historyLength_;
      cell.output.historyLength = historyLength_;
      cell.output.blockLength = blockLength_;
    }
  }
  std::fill_n(voiceStates_, kMaxVoices, int32_t{VOICE_IDLE});
  return 0;
}

void CModulationRows::setAmountForVoices(const RowMessage& m, int voices) {
  if (std::isnan(m.amount)) return;
  const float target = std::clamp(m.amount, -kMaxAmount, kMaxAmount);
  Row& row = rows_[std::clamp(m.row, 0, kRows - 1)];
  // Voice counts of zero or below leave every target as it was.
  const int count = std::min(voices, kMaxVoices);
  for (int voice = 0; voice < count; ++voice) row.cells[voice].target = target;
}

int CModulationRows::setParam(const RowMessage& m, int id) {
  const int row = std::clamp(m.row, 0, kRows - 1);
  // Out-of-range rows and voices go to the nearest edge rather than being refused; voice 40
  // becomes 31.
  const int voice = std::clamp(m.voice, 0, kMaxVoices - 1);
  switch (id) {
    case kMsgAmount:
      // A number outside the matrix's range is held to it; one that is not a
      // number leaves the amount as it was.
      if (!std::isnan(m.amount)) rows_[row].cells[voice].target = std::clamp(m.amount, -kMaxAmount, kMaxAmount);
      break;
    case kMsgVoiceState:
      for (Row& r : rows_) r.cells[voice].state = m.voiceState;
      voiceStates_[voice] = m.voiceState;
      break;
    case kMsgVoiceCount:
      // render stops at voiceCount_, so cells above it keep their last output.
      voiceCount_ = std::clamp(m.voiceCount, 1, kMaxVoices);
      break;
    default:
      break;
  }
  return 0;
}

int CModulationRows::connectSource(int row, SignalPort* port, int voice) {
  if (!validRow(row) || !validVoice(voice)) return 1;
  rows_[row].cells[voice].source = port;
  return 0;
}

void CModulationRows::disconnectSource(int row, int voice) {
  if (validRow(row) && validVoice(voice)) rows_[row].cells[voice].source = nullptr;
}

SignalPort* CModulationRows::getOutputPort(int row, int voice) {
  if (!storage_ || !validRow(row) || !validVoice(voice)) return nullptr;
  Row& r = rows_[row];
  ++r.users;
  r.inUse = true;
  // Set here so that once the last user releases the row, render zeroes its buffers once.
  r.needsClear = true;
  return &r.cells[voice].output;
}

void CModulationRows::releaseOutputPort(int row) {
  if (!validRow(row)) return;
  Row& r = rows_[row];
  if (--r.users <= 0) {
    // Extra releases stay at zero users instead of going negative.
    r.users = 0;
    r.inUse = false;
  }
}

const CModulationRows::Cell& CModulationRows::cell(int row, int voice) const {
  return rows_[std::clamp(row, 0, kRows - 1)].cells[std::clamp(voice, 0, kMaxVoices - 1)];
}

void CModulationRows::zero(Cell& cell) const {
  std::fill_n(cell.buffer, blockLength_ + historyLength_, 0.0f);
}

void CModulationRows::renderCell(Cell& cell) const {
  cell.amount -= (cell.amount - cell.target) * amountCoefficient_;
  // Very small amounts become exact zero, so the smoothing does not linger in denormals.
  if (std::fabs(cell.amount) < 1e-20f) cell.amount = 0.0f;
  float* out = cell.output.samples;
  const float a = cell.amount;
  const SignalPort* source = cell.source;
  if (source == nullptr || source->samples == nullptr) {
    cell.output.controlFlag = 1;
    // Only the first sample and the one before it are written; the port is marked
    // one-value-per-block.
    out[0] = out[-1] = 0.0f;
    return;
  }
  cell.output.controlFlag = source->controlFlag;
  const float* in = source->samples;
  if (source->controlFlag != 0) {
    out[0] = out[-1] = in[0] * a;
    return;
  }
  // The last samples of the previous block become the history.
  std::copy(cell.buffer + blockLength_, cell.buffer + blockLength_ + historyLength_, cell.buffer);
  for (int i = 0; i < blockLength_; ++i) out[i] = in[i] * a;
}

void CModulationRows::render() {
  if (!storage_) return;
  for (Row& row : rows_) {
    if (!row.inUse) {
      if (row.needsClear) {
        for (Cell& cell : row.cells) zero(cell);
        row.needsClear = false;
      }
      continue;
    }
    for (int v = 0; v < voiceCount_; ++v) {
      Cell& cell = row.cells[v];
      // previouslyActive makes a voice that just went idle zero its cell once, not every block.
      if (cell.state == VOICE_ACTIVE) {
        renderCell(cell);
        cell.previouslyActive = true;
      } else if (cell.previouslyActive) {
        cell.previouslyActive = false;
        zero(cell);
      }
    }
  }
}

void CModulationRows::clear() {
  if (!storage_) return;
  for (Row& row : rows_)
    for (Cell& cell : row.cells) {
      // Every cell is zeroed, in use or not, so no output carries a value across into a new sound.
      zero(cell);
      cell.previouslyActive = false;
    }
}

void CModulationRows::freeBuffers() {
  storage_.reset();
  // Row{} drops the cell pointers into the freed storage along with users and flags.
  for (Row& row : rows_) row = Row{};
  std::fill_n(voiceStates_, kMaxVoices, int32_t{VOICE_IDLE});  // as the cells, reset above
}
