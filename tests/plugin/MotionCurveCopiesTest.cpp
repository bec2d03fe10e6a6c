// The audio thread's meeting of the motion curves after a render, while it
// still owns the record since the meeting before the render, takes the
// shortcut of not comparing the record: it must move the same curves and
// report the same tracks as the full meeting.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/MotionCurveCopies.h"

namespace {

using lumo::plugin::MotionCurveCopies;
using lumo::plugin::ProgramRecord;

struct Side {
  ProgramRecord record{};
  MotionCurveCopies copies;
};

// Two records and copies that start alike: curve 1 holds data, the rest is
// empty.
std::unique_ptr<Side> startedSide() {
  auto side = std::make_unique<Side>();
  for (int p = 0; p < MotionCurveCopies::kPoints; ++p) side->record.curves[1].points[p] = 0.001f * float(p);
  side->copies.start(side->record);
  return side;
}

TEST(MotionCurveCopies, TheMeetingAfterARenderMovesWhatTheFullMeetingMoves) {
  struct Case {
    const char* name;
    unsigned recordedInto;  // tracks whose curve the engine changed
    unsigned toldWritten;   // tracks the engine's counts say it wrote into
  };
  const Case cases[] = {
      {"nothing recorded", 0u, 0u},
      {"track 0 recorded", 1u, 1u},
      {"tracks 1 and 3 recorded", 0b1010u, 0b1010u},
      {"written to without a change", 0u, 0b0110u},
      {"a change the counts do not tell is left for later", 0b0100u, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto full = startedSide();
    auto owned = startedSide();
    for (Side* side : {full.get(), owned.get()})
      for (int t = 0; t < MotionCurveCopies::kTracks; ++t)
        if ((c.recordedInto >> t & 1u) != 0) side->copies.tracksCurve(t)[10 + t] = 0.5f + float(t);
    const unsigned fullBits = full->copies.meet(full->record, c.toldWritten);
    const unsigned ownedBits = owned->copies.meetOwnedRecord(owned->record, c.toldWritten);
    EXPECT_EQ(ownedBits, fullBits);
    EXPECT_EQ(ownedBits, c.recordedInto & c.toldWritten);
    EXPECT_EQ(std::memcmp(&owned->record, &full->record, sizeof(ProgramRecord)), 0);
    // What either left behind meets the same way next time.
    EXPECT_EQ(owned->copies.meet(owned->record), full->copies.meet(full->record));
    EXPECT_EQ(std::memcmp(&owned->record, &full->record, sizeof(ProgramRecord)), 0);
  }
}

}  // namespace
