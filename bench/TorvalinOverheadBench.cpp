// What the wrapper costs on top of the instrument: the same 16 held notes in
// host blocks of 512 at 44.1 kHz, rendered by "Lumo V2.so" in our VST 2.4
// host and by the same instrument through torvalin.so in the test host of the
// wrapper's format. WrapperOverhead renders one block through each in turn
// (the order swapped every block) and reports both CPU times per block, taken
// from this thread's CPU clock so that time the machine gives to others does
// not count, and the overhead in percent (our goal: under 2 %); the other two
// measure each path alone.

#include "tools/testhost/VstHostedPlugin.h"
#include "tools/torvalinhost/HostedEffect.h"
#include "tools/torvalinhost/WrapperModule.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lumo::host::AudioChannels;
using lumo::host::ScheduledMidi;
using lumo::host::VstHostedPlugin;
using lumo::torvalinhost::HostedEffect;

constexpr int kBlock = 512;
constexpr int kNotes = 16;
constexpr int kLowestNote = 48;

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

std::vector<ScheduledMidi> HeldNotes() {
  std::vector<ScheduledMidi> notes;
  for (int n = 0; n < kNotes; ++n) notes.push_back({0, {0x90, static_cast<std::uint8_t>(kLowestNote + n), 100}});
  return notes;
}

// A throw-away home and data folder; the instrument's folder is the plug-in folder.
class Environment {
public:
  Environment() {
    std::string pattern = (fs::temp_directory_path() / "torvalin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) mRoot = pattern;
    ::setenv("HOME", mRoot.c_str(), 1);
    ::setenv("LUMO_DATA_DIR", (mRoot / "data").c_str(), 1);
    ::setenv("VST_PATH", fs::path(LUMO_INSTRUMENT_PLUGIN).parent_path().c_str(), 1);
  }
  ~Environment() {
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
  }

private:
  fs::path mRoot;
};

// The instrument, opened as the wrapper opens it (program 0 selected).
std::unique_ptr<VstHostedPlugin> BareInstrument() {
  lumo::host::HostSettings settings;
  settings.blockSize = kBlock;
  auto host = std::make_unique<VstHostedPlugin>(settings);
  if (!host->load(LUMO_INSTRUMENT_PLUGIN)) return nullptr;
  host->open();
  host->dispatch(effSetProgram, 0, 0);
  host->scheduleMidi(HeldNotes());
  return host;
}

struct Wrapped {
  lumo::torvalinhost::WrapperModule module;
  lumo::torvalinhost::RecordingCollection collection;
  std::unique_ptr<HostedEffect> effect;
};

std::unique_ptr<Wrapped> WrappedInstrument() {
  auto wrapped = std::make_unique<Wrapped>();
  if (!wrapped->module.load(TORVALIN_MODULE) || wrapped->module.describe(wrapped->collection) != AAX_SUCCESS ||
      wrapped->collection.effects().empty())
    return nullptr;
  lumo::torvalinhost::EffectSettings settings;
  settings.blockSize = kBlock;
  settings.collectChannels = 2;  // the instrument's own pair, as the bare host collects
  wrapped->effect = std::make_unique<HostedEffect>(*wrapped->collection.effects().front().second, settings);
  std::string error;
  if (!wrapped->effect->create(error)) return nullptr;
  wrapped->effect->scheduleMidi(HeldNotes());
  return wrapped;
}

void BM_BareInstrument(benchmark::State& state) {
  Environment environment;
  auto host = BareInstrument();
  if (!host) return state.SkipWithError("the instrument did not load");
  AudioChannels out;
  for (auto _ : state) {
    for (auto& channel : out) channel.clear();
    host->render(kBlock, out);
    benchmark::DoNotOptimize(out.data());
  }
  host->close();
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BareInstrument)->Unit(benchmark::kMicrosecond);

void BM_ThroughWrapper(benchmark::State& state) {
  Environment environment;
  auto wrapped = WrappedInstrument();
  if (!wrapped) return state.SkipWithError("the wrapper did not load the instrument");
  AudioChannels out;
  for (auto _ : state) {
    for (auto& channel : out) channel.clear();
    wrapped->effect->render(kBlock, out);
    benchmark::DoNotOptimize(out.data());
  }
  wrapped->effect.reset();
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ThroughWrapper)->Unit(benchmark::kMicrosecond);

void BM_WrapperOverhead(benchmark::State& state) {
  Environment environment;
  auto host = BareInstrument();
  auto wrapped = WrappedInstrument();
  if (!host || !wrapped) return state.SkipWithError("the instrument or the wrapper did not load");
  double bareSeconds = 0.0, wrappedSeconds = 0.0;
  AudioChannels bareOut, wrappedOut;
  bool bareFirst = true;
  auto renderBare = [&] {
    const double start = ThreadCpuSeconds();
    host->render(kBlock, bareOut);
    bareSeconds += ThreadCpuSeconds() - start;
  };
  auto renderWrapped = [&] {
    const double start = ThreadCpuSeconds();
    wrapped->effect->render(kBlock, wrappedOut);
    wrappedSeconds += ThreadCpuSeconds() - start;
  };
  for (auto _ : state) {
    for (auto& channel : bareOut) channel.clear();
    for (auto& channel : wrappedOut) channel.clear();
    if (bareFirst) {
      renderBare();
      renderWrapped();
    } else {
      renderWrapped();
      renderBare();
    }
    bareFirst = !bareFirst;
    benchmark::DoNotOptimize(bareOut.data());
    benchmark::DoNotOptimize(wrappedOut.data());
  }
  const double blocks = static_cast<double>(state.iterations());
  const double bareUs = 1e6 * bareSeconds / blocks;
  const double wrappedUs = 1e6 * wrappedSeconds / blocks;
  state.counters["bare_us_per_block"] = bareUs;
  state.counters["wrapped_us_per_block"] = wrappedUs;
  state.counters["overhead_percent"] = 100.0 * (wrappedUs - bareUs) / bareUs;
  wrapped->effect.reset();
  host->close();
}
BENCHMARK(BM_WrapperOverhead)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
