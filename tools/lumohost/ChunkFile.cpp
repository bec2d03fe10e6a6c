/*
 * Moves a state chunk between a file and a byte vector and reports any failure as a message in
 * error. The reader opens the file at its end to learn the size, checks that size, then rewinds
 * and reads the file whole.
 */
#include "tools/lumohost/ChunkFile.h"

#include <fstream>

namespace lumo::host {

namespace {
constexpr std::streamsize kMaxChunkBytes = 64 * 1024 * 1024;
}

bool readChunkFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::streamsize size = in.tellg();
  if (size < 0 || size > kMaxChunkBytes) {
    error = path + " is not a plausible state chunk (size)";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  // An empty file skips the read and returns true with bytes emptied.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool writeChunkFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The write is skipped when the open failed, and the single check below catches a failed open
  // and a failed write alike.
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace lumo::host
