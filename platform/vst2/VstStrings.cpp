/*
 * Both VST-named helpers reduce to copyToBuffer: vst_strncpy passes maxLen + 1 as the buffer size,
 * and vst_strncat copies into whatever space follows dst's current text.
 */
#include "platform/vst2/VstStrings.h"

#include <cstring>

char* vst_strncpy(char* dst, const char* src, std::size_t maxLen) {
  if (dst == nullptr) return dst;
  lumo::vst::copyToBuffer(dst, maxLen + 1, src);
  return dst;
}

char* vst_strncat(char* dst, const char* src, std::size_t maxLen) {
  if (dst == nullptr) return dst;
  const std::size_t used = ::strnlen(dst, maxLen);
  // With maxLen 7 and 5 characters already in dst, src gets a 3-byte window: two characters and
  // the zero at dst[7].
  lumo::vst::copyToBuffer(dst + used, maxLen + 1 - used, src);
  return dst;
}

namespace lumo::vst {

void copyToBuffer(char* dst, std::size_t bufferSize, const char* src) {
  if (dst == nullptr || bufferSize == 0) return;
  const std::size_t length = src == nullptr ? 0 : ::strnlen(src, bufferSize - 1);
  if (length > 0) std::memcpy(dst, src, length);
  dst[length] = '\0';
}

}  // namespace lumo::vst
