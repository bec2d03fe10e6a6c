#pragma once
// A ".vst3" bundle made for a test: <folder>/<name>.vst3/Contents/x86_64-linux/<name>.so,
// a symbolic link to a module binary built or installed elsewhere (so a real
// module can stand in the instrument's place under the instrument's name).

#include <filesystem>
#include <string>

namespace torvalin_test {

inline std::filesystem::path MakeVst3Bundle(const std::filesystem::path& folder, const std::string& name,
                                            const std::filesystem::path& binary) {
  const std::filesystem::path bundle = folder / (name + ".vst3");
  const std::filesystem::path binaries = bundle / "Contents" / "x86_64-linux";
  std::filesystem::create_directories(binaries);
  std::filesystem::create_symlink(binary, binaries / (name + ".so"));
  return bundle;
}

}  // namespace torvalin_test
