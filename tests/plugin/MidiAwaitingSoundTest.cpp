// MIDI sent after a sound the host set on its audio thread waits for that
// sound: played in arrival order, a message of the block still to render at
// its frame, older ones at the start; beyond the list's room no note is
// left sounding and the lasting controls keep their latest value.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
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

// What plays in the block starting now, `frames` long.
std::vector<Played> replayedFrom(MidiAwaitingSound& awaiting, int64_t frames = MidiAwaitingSound::kWholeBlock) {
  std::vector<Played> played;
  awaiting.replay(
      frames, [&](unsigned char status, int data1, int data2, int frame) { played.push_back({status, data1, data2, frame}); },
      [] { return false; });
  return played;
}

void keep(MidiAwaitingSound& awaiting, int status, int data1, int data2, int frame = 0) {
  awaiting.keep({static_cast<unsigned char>(status), static_cast<unsigned char>(data1),
                 static_cast<unsigned char>(data2), frame});
}

// Two blocks of 512 frames kept, played from the start of the third: the
// first note at its start, everything after it as long after it as it came
// (the note 252 frames long stays 252 frames long); a program change, which
// the sound takes as it comes, at once.
TEST(MidiAwaitingSound, PlaysInOrderFromTheFirstOneKeptWithItsTiming) {
  MidiAwaitingSound awaiting;
  keep(awaiting, 0x90, 60, 100, 300);
  keep(awaiting, 0xC0, 3, 0, 310);
  awaiting.blockEnded(512);
  keep(awaiting, 0x80, 60, 0, 40);
  keep(awaiting, 0x91, 64, 90, 200);
  awaiting.blockEnded(512);
  EXPECT_EQ(replayedFrom(awaiting, 512),
            (std::vector<Played>{{0x90, 60, 100, 0}, {0xC0, 3, 0, 0}, {0x80, 60, 0, 252}, {0x91, 64, 90, 412}}));
  EXPECT_TRUE(replayedFrom(awaiting).empty()) << "played once";
  // Key 64 of channel 2, played late, is held: its release comes as late.
  EXPECT_FALSE(awaiting.empty());
  awaiting.blockEnded(512);
  keep(awaiting, 0x81, 64, 0, 100);
  EXPECT_EQ(replayedFrom(awaiting, 512), (std::vector<Played>{}));
  awaiting.blockEnded(512);
  EXPECT_EQ(replayedFrom(awaiting, 512), (std::vector<Played>{{0x81, 64, 0, 312}}));
  EXPECT_TRUE(awaiting.empty());
}

// What is due past the block plays in the blocks after it, at the same
// delay; what comes meanwhile, and while a note played late is held, is
// kept behind it at that delay too; once all has played and been
// released, the next messages kept play from their own frames.
TEST(MidiAwaitingSound, WhatIsDuePastTheBlockPlaysInTheBlocksAfterAtTheSameDelay) {
  MidiAwaitingSound awaiting;
  keep(awaiting, 0x90, 60, 100, 100);
  keep(awaiting, 0x80, 60, 0, 400);
  awaiting.blockEnded(512);  // the sound lands during this block: 412 frames of wait
  // Blocks of 128 from frame 512 on.
  const std::vector<std::vector<Played>> blocks = {
      {{0x90, 60, 100, 0}}, {}, {{0x80, 60, 0, 44}}, {}, {{0x90, 62, 100, 38}}, {}, {}, {}, {{0x80, 62, 0, 48}}};
  for (std::size_t block = 0; block < blocks.size(); ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    if (block == 1) keep(awaiting, 0x90, 62, 100, 10);  // 550 frames after the first: plays 550 frames after it
    if (block == 5) keep(awaiting, 0x80, 62, 0, 20);
    EXPECT_EQ(replayedFrom(awaiting, 128), blocks[block]);
    EXPECT_EQ(awaiting.empty(), block + 1 == blocks.size());
    awaiting.blockEnded(128);
  }
  keep(awaiting, 0x90, 64, 100, 77);
  EXPECT_EQ(replayedFrom(awaiting, 128), (std::vector<Played>{{0x90, 64, 100, 77}})) << "no delay left";
}

// As without the wait: a note-on dated past the end of its block is
// dropped, a release dated there plays at the start of the next block.
TEST(MidiAwaitingSound, WhatIsDatedPastItsBlockPlaysAsWithoutTheWait) {
  MidiAwaitingSound awaiting;
  keep(awaiting, 0x90, 60, 100, 10);
  keep(awaiting, 0x90, 61, 100, 600);  // past the block of 512
  keep(awaiting, 0x80, 60, 0, 700);
  awaiting.blockEnded(512);
  EXPECT_EQ(replayedFrom(awaiting, 1024), (std::vector<Played>{{0x90, 60, 100, 0}, {0x80, 60, 0, 502}}));
}

// A replay stops where a message asks for another sound: the rest waits for it.
TEST(MidiAwaitingSound, AReplayStopsWhereAMessageAsksForAnotherSound) {
  MidiAwaitingSound awaiting;
  keep(awaiting, 0x90, 60, 100, 0);
  keep(awaiting, 0xC0, 5, 0, 0);
  keep(awaiting, 0x90, 62, 100, 0);
  std::vector<Played> played;
  const auto play = [&](unsigned char status, int data1, int data2, int frame) {
    played.push_back({status, data1, data2, frame});
  };
  awaiting.replay(512, play, [&] { return played.back().status == 0xC0; });
  EXPECT_EQ(played, (std::vector<Played>{{0x90, 60, 100, 0}, {0xC0, 5, 0, 0}}));
  awaiting.blockEnded(512);
  EXPECT_EQ(replayedFrom(awaiting, 512), (std::vector<Played>{{0x90, 62, 100, 0}})) << "after the other sound";
}

// The keys a replay leaves sounding: struck, and not released after.
std::map<std::pair<int, int>, bool> soundingAfter(const std::vector<Played>& played) {
  std::map<std::pair<int, int>, bool> sounding;
  for (const Played& p : played) {
    const std::pair<int, int> key{p.status & 0x0F, p.data1};
    if ((p.status & 0xF0) == 0x90 && p.data2 > 0) sounding[key] = true;
    if ((p.status & 0xF0) == 0x80 || ((p.status & 0xF0) == 0x90 && p.data2 == 0)) sounding[key] = false;
    if ((p.status & 0xF0) == 0xB0 && (p.data1 >= 123 || p.data1 == 120)) sounding.clear();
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
  // Beyond it: releases (one as a note-on of velocity 0, one of a key struck
  // before the sound, not in the list), a note-on, wheels, a controller.
  keep(awaiting, 0x80, 60, 0);
  keep(awaiting, 0x82, 40, 0);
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
  const auto releases = [&](int status, int key) {
    return std::count_if(played.begin(), played.end(), [&](const Played& p) {
      return p.status == status && p.data1 == key;
    });
  };
  EXPECT_EQ(releases(0x82, 40), 1) << "the release of a key struck before the sound";
  EXPECT_EQ(releases(0x80, 60), 1) << "the release of a key struck before the sound and in the list";
  for (const Played& p : played) EXPECT_FALSE(p.status == 0xB0 && p.data1 == 74) << "dropped beyond the room";

  // All notes off and all sound off beyond the room: no key struck in the
  // list sounds, and they play themselves (the notes struck before the
  // sound end too); a note-on after them, aside, is dropped.
  for (const int controller : {123, 120}) {
    SCOPED_TRACE(controller);
    for (int i = 0; i < MidiAwaitingSound::kCapacity; ++i) keep(awaiting, 0x90 | (i / 128), i % 128, 100);
    keep(awaiting, 0xB0, controller, 0);
    keep(awaiting, 0x90, 50, 100);
    const std::vector<Played> all = replayedFrom(awaiting);
    EXPECT_TRUE(soundingAfter(all).empty());
    EXPECT_EQ(std::count(all.begin(), all.end(), Played{0xB0, controller, 0, 0}), 1);
  }
}

}  // namespace
