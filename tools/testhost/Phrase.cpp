#include "tools/testhost/Phrase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumo::host {

namespace {

struct PhraseNote {
  std::uint8_t note;
  std::uint8_t velocity;
  double start;     // seconds
  double duration;  // seconds
};

// 120 BPM: four eighth notes climbing, a quarter note, then a four-note
// chord held for a bar; the last second is left for the release.
constexpr PhraseNote kPhrase[] = {
    {60, 100, 0.00, 0.22}, {64, 90, 0.25, 0.22},  {67, 95, 0.50, 0.22},  {72, 105, 0.75, 0.45},
    {48, 90, 1.25, 1.00},  {60, 80, 1.25, 1.00},  {64, 80, 1.25, 1.00},  {67, 85, 1.25, 1.00},
};
constexpr double kTailSeconds = 0.75;

std::int64_t frameAt(double seconds, double sampleRate) {
  return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

}  // namespace

std::vector<ScheduledMidi> builtInPhrase(double sampleRate) {
  std::vector<ScheduledMidi> messages;
  for (const PhraseNote& n : kPhrase) {
    messages.push_back({frameAt(n.start, sampleRate), {0x90, n.note, n.velocity}});
    messages.push_back({frameAt(n.start + n.duration, sampleRate), {0x80, n.note, 64}});
  }
  return messages;
}

double builtInPhraseSeconds() {
  double end = 0.0;
  for (const PhraseNote& n : kPhrase) end = std::max(end, n.start + n.duration);
  return end + kTailSeconds;
}

}  // namespace lumo::host
