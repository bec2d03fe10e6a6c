// Build tool: writes the band-limited step tables of every design as a C++
// source (exact hexadecimal floats) that the oscillator library compiles in:
// each table in order, and the same values by tick phase (see BandLimitedStep.h).
// Usage: lumo_step_table_writer <output.cpp>

#include <cstdio>
#include <vector>

#include "engine/units/oscillator/BandLimitedStepDesign.h"

using namespace lumo::engine::step;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Written by lumo_step_table_writer from BandLimitedStepDesign; do not edit.\n");
  std::fprintf(out, "#include \"engine/units/oscillator/BandLimitedStepDesign.h\"\n\n");
  std::fprintf(out, "namespace lumo::engine::step {\nnamespace {\n");
  std::vector<size_t> sizes;
  const auto writeTable = [out](const char* name, int k, const std::vector<float>& values) {
    std::fprintf(out, "alignas(64) const float %s%d[%zu] = {\n", name, k, values.size());
    for (size_t i = 0; i < values.size(); ++i)
      std::fprintf(out, "%af,%s", static_cast<double>(values[i]), (i % 8 == 7) ? "\n" : " ");
    std::fprintf(out, "};\n");
  };
  for (int k = 0; k < kClasses; ++k) {
    const std::vector<float> values = buildStep(kDesigns[k]);
    sizes.push_back(values.size());
    writeTable("kTable", k, values);
    // Row p holds points p, p + OS, p + 2 OS, ...; the last row entries past the table stay 0.
    const size_t os = static_cast<size_t>(kDesigns[k].oversampling);
    const size_t rowLength = (values.size() + os - 1) / os;
    std::vector<float> byPhase(os * rowLength, 0.0f);
    for (size_t i = 0; i < values.size(); ++i) byPhase[(i % os) * rowLength + i / os] = values[i];
    writeTable("kPhaseTable", k, byPhase);
  }
  std::fprintf(out, "}  // namespace\n\nconst float* const kWrittenSteps[kClasses] = {");
  for (int k = 0; k < kClasses; ++k) std::fprintf(out, "%skTable%d", k ? ", " : "", k);
  std::fprintf(out, "};\nconst float* const kWrittenStepsByPhase[kClasses] = {");
  for (int k = 0; k < kClasses; ++k) std::fprintf(out, "%skPhaseTable%d", k ? ", " : "", k);
  std::fprintf(out, "};\nconst int32_t kWrittenStepPoints[kClasses] = {");
  for (int k = 0; k < kClasses; ++k) std::fprintf(out, "%s%zu", k ? ", " : "", sizes[static_cast<std::size_t>(k)]);
  std::fprintf(out, "};\n\n}  // namespace lumo::engine::step\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
