// MIDI sent after a sound the host set on its audio thread waits for that
// sound: played in arrival order, a message of the block still to render at
// its frame, older ones at the start; beyond the list's room no note is
// left sounding and the lasting controls keep their latest value.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "plugin/midi/MidiAwaitingSound.h"

namespace {

using lumo::plugin::MidiAwaitingSound;

struct Played {
  int status, data1, data2, frame;
  bool operator==(const Played& o) const {
    return status == o.status && data1 == o.data1 && data2 == o.data2 && frame == o.frame;
  }
};

void PrintTo(const Played& p, std::ostream* out) {
  *out << "{status " << p.status << ", " << p.data1 << ", " << p.data2 << ", frame " << p.frame << "}";
}

std::vector<Played> replayedFrom(MidiAwaitingSound& awaiting) {
  std::vector<Played> played;
  awaiting.replay([&](unsigned char status, int data1, int data2, int frame) {
    played.push_back({status, data1, data2, frame});
  });
  return played;
}

void keep(MidiAwaitingSound& awaiting, int status, int data1, int data2, int frame = 0) {
  awaiting.keep({static_cast<unsigned char>(status), static_cast<unsigned char>(data1),
                 static_cast<unsigned char>(data2), frame});
}

TEST(MidiAwaitingSound, PlaysInOrderTheBlockStillToRenderAtItsFrames) {
  MidiAwaitingSound awaiting;
  keep(awaiting, 0x90, 60, 100, 300);
  keep(awaiting, 0xC0, 3, 0, 310);
  awaiting.blockEnded();  // that block rendered with the sound before
  keep(awaiting, 0x80, 60, 0, 40);
  keep(awaiting, 0x91, 64, 90, 200);
  EXPECT_EQ(replayedFrom(awaiting),
            (std::vector<Played>{{0x90, 60, 100, 0}, {0xC0, 3, 0, 0}, {0x80, 60, 0, 40}, {0x91, 64, 90, 200}}));
  EXPECT_TRUE(awaiting.empty());
  EXPECT_TRUE(replayedFrom(awaiting).empty()) << "played once";
}

// The keys a replay leaves sounding: struck, and not released after.
std::map<std::pair<int, int>, bool> soundingAfter(const std::vector<Played>& played) {
  std::map<std::pair<int, int>, bool> sounding;
  for (const Played& p : played) {
    const std::pair<int, int> key{p.status & 0x0F, p.data1};
    if ((p.status & 0xF0) == 0x90 && p.data2 > 0) sounding[key] = true;
    if ((p.status & 0xF0) == 0x80 || ((p.status & 0xF0) == 0x90 && p.data2 == 0)) sounding[key] = false;
    if ((p.status & 0xF0) == 0xB0 && p.data1 >= 123) sounding.clear();
  }
  for (auto it = sounding.begin(); it != sounding.end();) it = it->second ? std::next(it) : sounding.erase(it);
  return sounding;
}

TEST(MidiAwaitingSound, BeyondItsRoomNoNoteIsLeftSoundingAndTheLastingControlsKeepTheirLatest) {
  MidiAwaitingSound awaiting;
  // The room filled with keys struck and held (key 60 of channel 1 twice),
  // one of them released in it.
  keep(awaiting, 0x90, 60, 100);
  for (int i = 1; i < MidiAwaitingSound::kCapacity - 2; ++i) keep(awaiting, 0x90 | (i / 128), i % 128, 100);
  keep(awaiting, 0x80, 61, 0);
  keep(awaiting, 0x90, 60, 90);
  // Beyond it: releases (one as a note-on of velocity 0), a note-on, wheels, a controller.
  keep(awaiting, 0x80, 60, 0);
  keep(awaiting, 0x91, 5, 0);
  keep(awaiting, 0x9F, 70, 100);  // dropped: it could not be released
  keep(awaiting, 0xE0, 0, 10);
  keep(awaiting, 0xE0, 0, 64);
  keep(awaiting, 0xB0, 74, 99);   // no lasting position: dropped
  const std::vector<Played> played = replayedFrom(awaiting);
  const auto sounding = soundingAfter(played);
  EXPECT_EQ(sounding.count({0, 60}), 0u) << "key 60, released beyond the room";
  EXPECT_EQ(sounding.count({1, 5}), 0u) << "key 5 of channel 2, released beyond the room";
  EXPECT_EQ(sounding.count({15, 70}), 0u) << "struck beyond the room";
  EXPECT_EQ(sounding.count({0, 61}), 0u) << "released in the room";
  // Keys 1-127 of channel 1 and 0-125 of channel 2 struck, three of them released.
  EXPECT_EQ(sounding.size(), 127u + 126u - 3u) << "the keys held";
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.back(), (Played{0xE0, 0, 64, 0})) << "the latest bend, after the list";
  for (const Played& p : played) EXPECT_FALSE(p.status == 0xB0 && p.data1 == 74) << "dropped beyond the room";

  // All notes off beyond the room: no key struck in the list sounds.
  for (int i = 0; i < MidiAwaitingSound::kCapacity; ++i) keep(awaiting, 0x90 | (i / 128), i % 128, 100);
  keep(awaiting, 0xB0, 123, 0);
  EXPECT_TRUE(soundingAfter(replayedFrom(awaiting)).empty());
}

}  // namespace
