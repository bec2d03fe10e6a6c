// Runs the fuzz target without libFuzzer (for compilers without it): every
// corpus file as it is, then a fixed number of mutations of each (bit flips,
// cut-offs, byte insertions and overwritten counts), drawn from a fixed seed
// so every run does the same work.
//
// Usage: <driver> [-runs=N] <corpus file or folder>...

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

std::vector<uint8_t> mutate(std::vector<uint8_t> input, std::mt19937& random) {
  const int steps = 1 + int(random() % 4);
  for (int k = 0; k < steps; ++k) {
    const std::size_t at = input.empty() ? 0 : random() % input.size();
    switch (random() % 5) {
      case 0:
        if (!input.empty()) input[at] ^= uint8_t(1u << (random() % 8));
        break;
      case 1:
        input.resize(at);
        break;
      case 2:
        input.insert(input.begin() + std::ptrdiff_t(at), uint8_t(random()));
        break;
      case 3:
        if (!input.empty()) input[at] = uint8_t(random() % 2 ? 0xFF : '0' + random() % 10);
        break;
      default: {
        static const char* counts[] = {"00", "-1", "99999999999", "x", "2147483647", "01"};
        const std::string c = counts[random() % 6];
        if (at + c.size() <= input.size()) std::memcpy(input.data() + at, c.data(), c.size());
        break;
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 2000;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::strtol(arg.c_str() + 6, nullptr, 10);
      continue;
    }
    if (arg.rfind("-", 0) == 0) continue;  // libFuzzer options mean nothing here
    const std::filesystem::path path(arg);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) corpus.push_back(readFile(entry.path()));
    } else {
      corpus.push_back(readFile(path));
    }
  }
  corpus.emplace_back();  // the empty input
  std::mt19937 random(12345);
  for (const auto& input : corpus) run(input);
  for (long r = 0; r < runs; ++r) run(mutate(corpus[std::size_t(r) % corpus.size()], random));
  std::printf("ran %zu corpus inputs and %ld mutations\n", corpus.size(), runs);
  return 0;
}
