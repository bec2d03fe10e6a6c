#pragma once
// Reading and writing state chunks as files (lumohost and torvalinhost).

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::host {

// Refuses files above 64 MiB: no plausible state chunk is that large.
bool readChunkFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
bool writeChunkFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace lumo::host
