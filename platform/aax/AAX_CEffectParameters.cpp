/*
 * Implements the host's parameter calls on top of a parameter manager and a packet dispatcher, and
 * saves or restores every normalised value as one controls chunk. Initialize hands the host's
 * controller to the dispatcher before EffectInit runs, so a subclass that registers packets there
 * can dispatch at once. Host sets and restored chunks both go through
 * UpdateParameterNormalizedValue, which stores the value, bumps the change counter and dispatches.
 * The chunk size depends only on the parameter count and identifier lengths, not on the values,
 * and size and contents are rebuilt from the parameters on every call.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Written first in every controls chunk; SetChunk refuses a chunk whose first word differs.
constexpr std::uint32_t kControlsVersion = 1;
// Identifiers longer than this are cut when saved, and a stored length above it makes SetChunk
// call the chunk malformed.
constexpr std::size_t kMaxIdLength = 255;

// Copies text into a caller buffer, cut and terminated.
AAX_Result CopyText(const std::string& text, char* out, std::int32_t capacity) {
  if (out == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (capacity <= 0) return AAX_ERROR_INVALID_ARGUMENT;
  // With capacity 5 and text "Cutoff", count is min(6, 4) = 4, so "Cuto" plus the terminator fills
  // all five bytes; capacity 1 gives an empty string.
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
  return AAX_SUCCESS;
}

// Copies a value's in-memory bytes as they are, so numbers land in the machine's own byte order
// and width.
void Append(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// A bounds-checked reader over a payload.
class Reader {
public:
  Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  bool Read(void* out, std::size_t size) {
    // mPosition never passes mSize, so the subtraction cannot wrap; with 10 bytes and position 8,
    // a 4-byte read is refused and the position stays 8.
    if (size > mSize - mPosition) return false;
    std::memcpy(out, mData + mPosition, size);
    mPosition += size;
    return true;
  }
  // SetChunk uses this after the last entry to refuse a chunk with bytes left over.
  bool AtEnd() const { return mPosition == mSize; }

private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPosition = 0;
};

}  // namespace

// A function-local static, so the counter is built on first use, before any constructor below
// touches it; ACFCanUnloadNow reads it.
std::atomic<int>& AAX_LiveObjectCount() {
  static std::atomic<int> count{0};
  return count;
}

// Constructor and destructor keep the counter in step with the live objects of this class and its
// subclasses.
AAX_CEffectParameters::AAX_CEffectParameters() { ++AAX_LiveObjectCount(); }

AAX_CEffectParameters::~AAX_CEffectParameters() { --AAX_LiveObjectCount(); }

// The dispatcher learns the controller before EffectInit, so updates made while the subclass
// builds its parameters can already be posted.
AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* inController) {
  mController = inController;
  mPacketDispatcher.Initialize(inController, &mParameterManager);
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
  // With a null controller Dispatch posts nothing and answers success, so later updates only
  // change stored values.
  mPacketDispatcher.Initialize(nullptr, &mParameterManager);
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* outCount) {
  if (outCount == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outCount = mParameterManager.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t inIndex, char* outID, std::int32_t inCapacity) {
  // An index outside 0..count-1 gets null from the manager and becomes an invalid-ID error.
  const AAX_IParameter* parameter = mParameterManager.GetParameter(inIndex);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  return CopyText(parameter->Identifier(), outID, inCapacity);
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID inID, char* outName, std::int32_t inCapacity) {
  const AAX_IParameter* parameter = mParameterManager.GetParameterByID(inID);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  return CopyText(parameter->Name(), outName, inCapacity);
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID inID, char* outText, std::int32_t inCapacity) {
  const AAX_IParameter* parameter = mParameterManager.GetParameterByID(inID);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  return CopyText(parameter->GetValueString(), outText, inCapacity);
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID inID, std::int32_t* outSteps) {
  if (outSteps == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  const AAX_IParameter* parameter = mParameterManager.GetParameterByID(inID);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  *outSteps = static_cast<std::int32_t>(parameter->GetNumberOfSteps());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID inID, double* outValue) {
  if (outValue == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  const AAX_IParameter* parameter = mParameterManager.GetParameterByID(inID);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  *outValue = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID inID, double inValue) {
  return UpdateParameterNormalizedValue(inID, inValue, AAX_eUpdateSource_Unspecified);
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID inID, double inValue,
                                                                 AAX_EUpdateSource inSource) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(inID);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The parameter clamps the value to 0..1 or, for NaN, keeps its old one; the change is counted
  // and dispatched either way, and the dispatch result is the answer.
  parameter->SetNormalizedValue(inValue);
  mNumberOfChanges.fetch_add(1, std::memory_order_relaxed);
  return mPacketDispatcher.Dispatch(inID);
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID inID) {
  if (mParameterManager.GetParameterByID(inID) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The identifier is copied into a string; touching the same parameter again adds nothing.
  if (!IsParameterTouched(inID)) mTouched.emplace_back(inID);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID inID) {
  if (mParameterManager.GetParameterByID(inID) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Removes every stored copy; releasing a parameter that was never touched still succeeds.
  mTouched.erase(std::remove(mTouched.begin(), mTouched.end(), std::string(inID)), mTouched.end());
  return AAX_SUCCESS;
}

bool AAX_CEffectParameters::IsParameterTouched(AAX_CParamID inID) const {
  // The null test comes first because a std::string cannot be built from a null pointer.
  return inID != nullptr && std::find(mTouched.begin(), mTouched.end(), std::string(inID)) != mTouched.end();
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* outData, std::uint32_t inSize) {
  if (outData == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // Zeroes exactly inSize bytes whichever field is named.
  std::memset(outData, 0, inSize);
  return AAX_SUCCESS;
}

// ---- The controls chunk: version, count, then per parameter its identifier
// (length and bytes) and its normalised value as a double ----

std::vector<std::uint8_t> AAX_CEffectParameters::BuildControlsPayload() const {
  std::vector<std::uint8_t> payload;
  // For one parameter "gain" the payload is 4 (version) + 4 (count) + 4 (length) + 4 (identifier
  // bytes) + 8 (double) = 24 bytes.
  const auto count = static_cast<std::uint32_t>(mParameterManager.NumParameters());
  Append(payload, &kControlsVersion, sizeof kControlsVersion);
  Append(payload, &count, sizeof count);
  for (std::int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
    const AAX_IParameter* parameter = mParameterManager.GetParameter(i);
    const std::string& id = parameter->Identifier();
    // The cut keeps every written length within what SetChunk accepts.
    const auto length = static_cast<std::uint32_t>(std::min(id.size(), kMaxIdLength));
    const double value = parameter->GetNormalizedValue();
    Append(payload, &length, sizeof length);
    Append(payload, id.data(), length);
    Append(payload, &value, sizeof value);
  }
  return payload;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* outCount) {
  if (outCount == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outCount = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t inIndex, AAX_CTypeID* outID) {
  if (outID == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (inIndex != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
  *outID = kAAX_ControlsChunkID;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID inID, std::uint32_t* outSize) {
  if (outSize == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (inID != kAAX_ControlsChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  *outSize = static_cast<std::uint32_t>(BuildControlsPayload().size()) + kAAX_ChunkFixedSize;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID inID, AAX_SPlugInChunk* ioChunk) {
  if (ioChunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (inID != kAAX_ControlsChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  const std::vector<std::uint8_t> payload = BuildControlsPayload();
  // The sum is formed as a 64-bit integer before it is compared with fSize.
  const auto needed = static_cast<std::int64_t>(payload.size()) + kAAX_ChunkFixedSize;
  // On entry fSize is the room the host gives; it must cover payload plus fixed part, and on
  // success it is rewritten to the exact size used.
  if (ioChunk->fSize < needed) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  ioChunk->fSize = static_cast<std::int32_t>(needed);
  ioChunk->fChunkID = inID;
  std::memcpy(ioChunk->fData, payload.data(), payload.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID inID, const AAX_SPlugInChunk* inChunk) {
  if (inChunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (inID != kAAX_ControlsChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  // The payload length is fSize minus the fixed part, so a smaller size is refused before that
  // subtraction.
  if (inChunk->fSize < kAAX_ChunkFixedSize) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  Reader reader(reinterpret_cast<const std::uint8_t*>(inChunk->fData),
                static_cast<std::size_t>(inChunk->fSize - kAAX_ChunkFixedSize));

  // Read everything first: a damaged chunk changes nothing.
  std::uint32_t version = 0, count = 0;
  if (!reader.Read(&version, sizeof version) || version != kControlsVersion || !reader.Read(&count, sizeof count))
    return AAX_ERROR_MALFORMED_CHUNK;
  std::vector<std::pair<std::string, double>> values;
  // Each entry is fully read before it is stored, so a count larger than the data fails at the
  // first short read and nothing is applied.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!reader.Read(&length, sizeof length) || length > kMaxIdLength) return AAX_ERROR_MALFORMED_CHUNK;
    std::string id(length, '\0');
    double value = 0.0;
    if (!reader.Read(id.data(), length) || !reader.Read(&value, sizeof value)) return AAX_ERROR_MALFORMED_CHUNK;
    values.emplace_back(std::move(id), value);
  }
  if (!reader.AtEnd()) return AAX_ERROR_MALFORMED_CHUNK;

  // Parameters the chunk does not name keep their values; unknown names are skipped.
  for (const auto& [id, value] : values)
    if (mParameterManager.GetParameterByID(id.c_str()) != nullptr)
      UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Chunk);
  return AAX_SUCCESS;
}
