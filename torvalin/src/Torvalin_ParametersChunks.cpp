// The state chunks of the wrapper's effect-parameters object: the base's
// controls chunk at index 0, the hosted plug-in's own state at index 1 under
// the product code, its payload at byte 56 and its size payload + 60.
//
// The host's block is touched only as far as it can be read: a size field
// claiming more (a damaged session) is refused before anything reads or
// writes beyond the block, on either path and for either chunk.
//
// An instance that hosts no plug-in (not found, or refused) keeps the state
// a session gives it and hands it back unchanged: a session opened where the
// plug-in is missing and saved again still holds the sound.

#include "torvalin/src/Torvalin_Parameters.h"

#include "torvalin/src/HostMemory.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/resources/ProductConstants.h"

#include <cstring>

namespace {

// The most state an instance without a plug-in keeps: the limit the hosting
// classes put on a plug-in's own state.
constexpr std::int32_t kMaxUnhostedState = 256 * 1024 * 1024;

}  // namespace

AAX_Result Torvalin_Parameters::GetNumberOfChunks(std::int32_t* outCount) {
  const AAX_Result result = AAX_CEffectParameters::GetNumberOfChunks(outCount);
  if (result == AAX_SUCCESS) ++*outCount;
  return result;
}

AAX_Result Torvalin_Parameters::GetChunkIDFromIndex(std::int32_t inIndex, AAX_CTypeID* outID) {
  std::int32_t baseCount = 0;
  AAX_CEffectParameters::GetNumberOfChunks(&baseCount);
  if (inIndex != baseCount) return AAX_CEffectParameters::GetChunkIDFromIndex(inIndex, outID);
  if (outID == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outID = Corvane::kProductCode;
  return AAX_SUCCESS;
}

AAX_Result Torvalin_Parameters::GetChunkSize(AAX_CTypeID inID, std::uint32_t* outSize) {
  if (inID != Corvane::kProductCode) return AAX_CEffectParameters::GetChunkSize(inID, outSize);
  if (outSize == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // Without a plug-in the chunk is the state kept for it.
  std::int32_t size = kAAX_ChunkFixedSize + static_cast<std::int32_t>(mUnhostedState.size());
  if (mHost != nullptr) mHost->GetChunk(size, nullptr);
  *outSize = static_cast<std::uint32_t>(size);
  return AAX_SUCCESS;
}

namespace {

// The fixed part first, then as far as its size field claims.
bool HostBlockHoldsItsSize(const AAX_SPlugInChunk* chunk, const char* call) {
  if (!torvalin::IsReadable(chunk, kAAX_ChunkFixedSize)) {
    LogError("parameters", call, " refused: the chunk's fixed part cannot be read");
    return false;
  }
  if (chunk->fSize > kAAX_ChunkFixedSize && !torvalin::IsReadable(chunk, static_cast<std::size_t>(chunk->fSize))) {
    LogError("parameters", call, " refused: the size field says ", chunk->fSize, " bytes, more than the block holds");
    return false;
  }
  return true;
}

}  // namespace

AAX_Result Torvalin_Parameters::GetChunk(AAX_CTypeID inID, AAX_SPlugInChunk* ioChunk) {
  if (ioChunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (!HostBlockHoldsItsSize(ioChunk, "Torvalin_Parameters::GetChunk")) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  LogInfo("parameters", "Torvalin_Parameters::GetChunk", " IN ", inID, " size = ", ioChunk->fSize);
  if (inID != Corvane::kProductCode) return AAX_CEffectParameters::GetChunk(inID, ioChunk);
  const std::int32_t room = ioChunk->fSize;
  if (room < kAAX_ChunkFixedSize) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  std::int32_t size = room;
  if (mHost != nullptr)
    mHost->GetChunk(size, ioChunk->fData);
  else
    size = kAAX_ChunkFixedSize + static_cast<std::int32_t>(mUnhostedState.size());
  if (size > room) {
    LogError("parameters", "Torvalin_Parameters::GetChunk", " the state needs ", size, " bytes, the host gave ", room);
    return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  }
  if (mHost == nullptr && !mUnhostedState.empty())
    std::memcpy(ioChunk->fData, mUnhostedState.data(), mUnhostedState.size());
  ioChunk->fSize = size;
  ioChunk->fChunkID = inID;
  LogInfo("parameters", "Torvalin_Parameters::GetChunk", " OUT ", inID, " size = ", ioChunk->fSize);
  return AAX_SUCCESS;
}

AAX_Result Torvalin_Parameters::SetChunk(AAX_CTypeID inID, const AAX_SPlugInChunk* inChunk) {
  // Closed for the length of the call: a process call that starts now writes silence.
  const torvalin::ProcessingGate::Closed restoring(mGate);
  if (inChunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (!HostBlockHoldsItsSize(inChunk, "Torvalin_Parameters::SetChunk")) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  LogInfo("parameters", "Torvalin_Parameters::SetChunk", " IN ", inID, " size = ", inChunk->fSize);
  if (inID != Corvane::kProductCode) return AAX_CEffectParameters::SetChunk(inID, inChunk);
  const AAX_Result result = SetHostedChunk(inChunk, restoring);
  LogInfo("parameters", "Torvalin_Parameters::SetChunk", " OUT ", inID, " size = ", inChunk->fSize);
  return result;
}

AAX_Result Torvalin_Parameters::SetHostedChunk(const AAX_SPlugInChunk* inChunk,
                                               const torvalin::ProcessingGate::Closed& restoring) {
  if (inChunk->fSize < kAAX_ChunkFixedSize) {
    LogError("parameters", "Torvalin_Parameters::SetChunk", " refused: size ", inChunk->fSize, " is below ",
             kAAX_ChunkFixedSize);
    return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  }
  if (mHost == nullptr) {
    if (inChunk->fSize - kAAX_ChunkFixedSize > kMaxUnhostedState) {
      LogError("parameters", "Torvalin_Parameters::SetChunk", " refused: a state of ", inChunk->fSize, " bytes");
      return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    const auto* payload = reinterpret_cast<const std::uint8_t*>(inChunk->fData);
    mUnhostedState.assign(payload, payload + (inChunk->fSize - kAAX_ChunkFixedSize));
    return AAX_SUCCESS;
  }
  // One that started before is waited for, so the plug-in never takes its new
  // state in the middle of a buffer.
  if (!restoring.Drained()) {
    LogError("parameters", "Torvalin_Parameters::SetChunk", " refused: the audio thread did not leave the plug-in");
    return AAX_ERROR_BUSY;
  }
  if (!mHost->SetChunk(inChunk->fSize, inChunk->fData)) {
    LogError("parameters", "Torvalin_Parameters::SetChunk", " refused: the plug-in's state is damaged");
    return AAX_ERROR_MALFORMED_CHUNK;
  }
  return AAX_SUCCESS;
}
