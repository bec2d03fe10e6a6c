#pragma once
// Basic types, result codes and records of the plug-in format that the
// wrapper (torvalin.so) speaks to its hosts. This interface is our own: it is
// written for this project from what the wrapper and its test host need of
// it, and both sides are built from this one header. Records that cross the
// boundary between the host and the module have fixed layouts, checked below.

#include <cstddef>
#include <cstdint>

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;      // four-character codes
using AAX_CFieldIndex = std::int32_t;   // slot number in an algorithm context
using AAX_CParamID = const char*;       // parameter identifier text
using AAX_CSelector = std::uint32_t;

// Result codes. Every call answers AAX_SUCCESS or one of the negative codes.
enum AAX_EResult : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_INVALID_ARGUMENT = -20002,
  AAX_ERROR_INVALID_FIELD_INDEX = -20003,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_NULL_ARGUMENT = -20005,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
  AAX_ERROR_MALFORMED_CHUNK = -20009,
  AAX_ERROR_UNIMPLEMENTED = -20010,
  AAX_ERROR_DUPLICATE_EFFECT_ID = -20011,
  AAX_ERROR_BUSY = -20012,
};

// Four characters packed big-endian ('Corv' -> 0x436F7276). A code of three
// letters keeps a zero first byte.
constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d) {
  return (AAX_CTypeID(static_cast<unsigned char>(a)) << 24) | (AAX_CTypeID(static_cast<unsigned char>(b)) << 16) |
         (AAX_CTypeID(static_cast<unsigned char>(c)) << 8) | AAX_CTypeID(static_cast<unsigned char>(d));
}

// A size or position in a view, in pixels.
struct AAX_Point {
  float vert = 0.0f;
  float horz = 0.0f;
};

// Who caused a parameter update.
enum AAX_EUpdateSource : std::int32_t {
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,
  AAX_eUpdateSource_Chunk = 2,
  AAX_eUpdateSource_Delay = 3,
};

// ---- State chunks ----------------------------------------------------------------

// One state chunk as host and module exchange it. The host allocates the
// block; fSize counts the whole fixed part (60 bytes, see kAAX_ChunkFixedSize)
// plus the payload, which starts at fData (byte 56).
//
// GetChunk: on entry fSize holds the size of the block the host provides
// (the GetChunkSize answer); on return the size the module wrote.
// SetChunk: fSize holds the size of the block the host hands over.
struct AAX_SPlugInChunk {
  std::int32_t fSize;
  std::int32_t fVersion;
  AAX_CTypeID fManID;
  AAX_CTypeID fProdID;
  AAX_CTypeID fPlugID;
  AAX_CTypeID fChunkID;
  char fName[32];
  char fData[1];  // actually fSize - kAAX_ChunkFixedSize payload bytes
};

constexpr std::int32_t kAAX_ChunkFixedSize = static_cast<std::int32_t>(sizeof(AAX_SPlugInChunk));
constexpr std::size_t kAAX_ChunkPayloadOffset = offsetof(AAX_SPlugInChunk, fData);

// ---- MIDI ------------------------------------------------------------------------

// One short MIDI message: mLength bytes of mData are valid, at mTimestamp
// samples from the start of the current buffer.
struct AAX_CMidiPacket {
  std::uint32_t mTimestamp = 0;
  std::uint32_t mLength = 0;
  unsigned char mData[4] = {0, 0, 0, 0};
  bool mIsImmediate = false;
};

// The packets of a MIDI node for the current buffer.
struct AAX_CMidiStream {
  std::uint32_t mBufferSize = 0;
  AAX_CMidiPacket* mBuffer = nullptr;
};

// ---- Layout checks (the host and the module are built apart) ------------------------

static_assert(sizeof(AAX_Point) == 8, "AAX_Point layout");
static_assert(offsetof(AAX_SPlugInChunk, fChunkID) == 20 && offsetof(AAX_SPlugInChunk, fName) == 24 &&
                  kAAX_ChunkPayloadOffset == 56 && kAAX_ChunkFixedSize == 60,
              "AAX_SPlugInChunk layout");
static_assert(sizeof(AAX_CMidiPacket) == 16 && offsetof(AAX_CMidiPacket, mData) == 8, "AAX_CMidiPacket layout");
