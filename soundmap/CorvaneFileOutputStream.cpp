/*
 * Passes each write to the unowned file object and counts the bytes it accepted, which is what
 * getPosition reports.
 */
#include "soundmap/CorvaneFileOutputStream.h"

#include <climits>

#include "presets/CCPFileIO.h"

namespace lumo::soundmap {

bool CorvaneFileOutputStream::write(const void* data, size_t numBytes) {
  // The file layer takes an int32 size, so a larger write is refused whole.
  if (numBytes > size_t(INT_MAX)) return false;
  if (file_.write(data, int32_t(numBytes), 1) != lumo::presets::fileio::kOk) return false;
  written_ += juce::int64(numBytes);
  return true;
}

void CorvaneFileOutputStream::flush() { file_.flush(); }

}  // namespace lumo::soundmap
