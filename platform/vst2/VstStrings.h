#pragma once
// Bounded, always-terminated string copies for texts that cross the VST 2.4
// interface. Hosts hand fixed-size buffers; nothing may be written past them.

#include <cstddef>

// Copies at most maxLen characters of src and a terminating zero into dst
// (dst must hold maxLen + 1 bytes). A null src gives an empty string; a null
// dst is ignored. Returns dst.
char* vst_strncpy(char* dst, const char* src, std::size_t maxLen);

// Appends src to the zero-terminated dst so that dst holds at most maxLen
// characters plus the terminating zero. Returns dst.
char* vst_strncat(char* dst, const char* src, std::size_t maxLen);

namespace lumo::vst {

// Copies src into a buffer of bufferSize bytes, cutting it so the
// terminating zero fits: at most bufferSize bytes are written, never more.
// Null dst or bufferSize 0 writes nothing; null src writes an empty string.
void copyToBuffer(char* dst, std::size_t bufferSize, const char* src);

}  // namespace lumo::vst
