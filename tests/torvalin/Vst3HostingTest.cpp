// The VST 3 host's building blocks in-process: MIDI packets through the
// translation table, state payloads with honest and damaged lengths, value
// queues and the Linux run loop.

#include "torvalin/src/vst3/CHandleMidi.h"
#include "torvalin/src/vst3/Vst3EventList.h"
#include "torvalin/src/vst3/Vst3ParameterChanges.h"
#include "torvalin/src/vst3/Vst3ParameterTransfer.h"
#include "torvalin/src/vst3/Vst3RunLoop.h"
#include "torvalin/src/vst3/Vst3State.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace Steinberg;
using namespace torvalin::vst3;

// ---- MIDI ----

struct MidiCase {
  // One table row: the packet bytes and immediate flag that go in, and, as the test demands, at
  // most one of an expected event or an expected parameter point; both empty means the packet must
  // yield nothing.
  const char* name;
  unsigned char status, d1, d2;
  bool immediate;
  // Expected: an event, or a parameter point, or nothing.
  std::optional<Vst::Event> event;
  std::optional<std::pair<Vst::ParamID, double>> point;
};

// Builds the expected note-on with tuning 0, length 0 and noteId -1; the test checks noteId -1 on
// every translated note-on.
Vst::Event NoteOn(int16 channel, int16 pitch, float velocity, int32 flags = 0) {
  Vst::Event e{};
  e.type = Vst::Event::kNoteOnEvent;
  e.flags = static_cast<uint16>(flags);
  e.noteOn = Vst::NoteOnEvent{channel, pitch, 0.0f, velocity, 0, -1};
  return e;
}
Vst::Event NoteOff(int16 channel, int16 pitch, float velocity) {
  Vst::Event e{};
  e.type = Vst::Event::kNoteOffEvent;
  e.noteOff = Vst::NoteOffEvent{channel, pitch, velocity, -1, 0.0f};
  return e;
}
Vst::Event Pressure(int16 channel, int16 pitch, float pressure) {
  Vst::Event e{};
  e.type = Vst::Event::kPolyPressureEvent;
  e.polyPressure = Vst::PolyPressureEvent{channel, pitch, pressure, -1};
  return e;
}

// Channel 0 maps controller 7 and channel pressure to 7, pitch bend to 100;
// program changes drive parameter 400 (7 steps). Channel 1 maps nothing.
Vst3MidiMapping TestMapping() {
  Vst3MidiMapping mapping;
  // Leaving mapped false gives controllers, pitch bend and program changes no parameter point, as
  // the test with a default Vst3MidiMapping shows.
  mapping.mapped = true;
  mapping.controllers[0][7] = 7;
  mapping.controllers[0][Vst3MidiMapping::kChannelPressure] = 7;
  mapping.controllers[0][Vst3MidiMapping::kPitchBend] = 100;
  mapping.programChange[0] = 400;
  mapping.programSteps[0] = 7;
  return mapping;
}

// The translation is expected to scale seven-bit data by this float-derived constant in double, so
// controller value 0x7F gives 127 × kSevenBit = 0.9999999962747097 rather than exactly 1.0, and
// 0x40 gives 64 × kSevenBit.
constexpr double kSevenBit = 0.007874015718698502;  // the float nearest 1/127, widened

class MidiTranslation : public ::testing::TestWithParam<MidiCase> {};

TEST_P(MidiTranslation, GivesTheTablesEventOrParameterPoint) {
  const MidiCase& c = GetParam();
  EventList events;
  ParameterChanges changes;
  // Both sinks get room for eight parameters, so a case that wrongly produced a second point would
  // show up in the counts below.
  changes.setMaxParameters(8);
  ParameterChangeTransfer toController;
  toController.setMaxParameters(8);
  AAX_CMidiPacket packet;
  // The timestamp must come out unchanged as the event's sampleOffset and as the point's offset,
  // both checked against 12.
  packet.mTimestamp = 12;
  packet.mLength = 3;
  packet.mData[0] = c.status;
  packet.mData[1] = c.d1;
  packet.mData[2] = c.d2;
  packet.mIsImmediate = c.immediate;
  // No event list, no changes and no transfer are null here, so every packet kind has somewhere to
  // go and only the mapping decides what appears.
  CHandleMidi::PushPacket(packet, &events, &changes, TestMapping(), &toController);

  ASSERT_EQ(events.getEventCount(), c.event ? 1 : 0);
  if (c.event) {
    Vst::Event got{};
    ASSERT_EQ(events.getEvent(0, got), kResultOk);
    EXPECT_EQ(got.type, c.event->type);
    EXPECT_EQ(got.sampleOffset, 12);
    EXPECT_EQ(got.busIndex, 0);
    EXPECT_EQ(got.flags, c.event->flags);
    // The three event kinds share their leading channel and pitch fields.
    EXPECT_EQ(got.noteOn.channel, c.event->noteOn.channel);
    EXPECT_EQ(got.noteOn.pitch, c.event->noteOn.pitch);
    if (got.type == Vst::Event::kNoteOnEvent) {
      EXPECT_EQ(got.noteOn.velocity, c.event->noteOn.velocity);
      EXPECT_EQ(got.noteOn.noteId, -1);
    } else if (got.type == Vst::Event::kNoteOffEvent) {
      EXPECT_EQ(got.noteOff.velocity, c.event->noteOff.velocity);
    } else {
      EXPECT_EQ(got.polyPressure.pressure, c.event->polyPressure.pressure);
    }
  }
  ASSERT_EQ(changes.getParameterCount(), c.point ? 1 : 0);
  ParameterChangeTransfer::Change forController{};
  // Every point written to the processor's queue must also be queued for the controller, and
  // nothing may be queued when no point was made.
  ASSERT_EQ(toController.getNextChange(forController), c.point.has_value()) << "the controller hears every point";
  if (c.point) {
    Vst::IParamValueQueue* queue = changes.getParameterData(0);
    ASSERT_EQ(queue->getPointCount(), 1);
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
    queue->getPoint(0, offset, value);
    EXPECT_EQ(queue->getParameterId(), c.point->first);
    EXPECT_EQ(offset, 12);
    EXPECT_EQ(value, c.point->second);
    EXPECT_EQ(forController.id, c.point->first);
    EXPECT_EQ(forController.value, c.point->second);
  }
}

// Worked cases: 0xC0 and 0xFF lose their top bit to give pitch 64 and velocity 0x7F = 1.0; note-on
// velocity 0 stays a note-on; pitch bend is (d2 << 7 | d1) / 16383, so 0x7F,0x7F gives 1.0 and
// 0x00,0x40 gives 8192/16383 = 0.5000305…; program 3 over 7 steps gives 3/7, while program 9
// beyond 7 steps gives nothing; status 0xF8 yields neither event nor point.
INSTANTIATE_TEST_SUITE_P(
    Vst3Host, MidiTranslation,
    ::testing::Values(
        MidiCase{"NoteOnFullVelocity", 0x91, 0x40, 0x7F, false, NoteOn(1, 64, 1.0f), {}},
        MidiCase{"ImmediateIsLive", 0x90, 0x3C, 0x40, true, NoteOn(0, 60, 64 * 0.007874016f, Vst::Event::kIsLive), {}},
        MidiCase{"NoteOnZeroStaysNoteOn", 0x90, 0x40, 0x00, false, NoteOn(0, 64, 0.0f), {}},
        MidiCase{"NoteOff", 0x80, 0x40, 0x00, false, NoteOff(0, 64, 0.0f), {}},
        MidiCase{"PolyPressure", 0xA2, 0x3C, 0x7F, false, Pressure(2, 60, 1.0f), {}},
        MidiCase{"StrayTopBitsMasked", 0x90, 0xC0, 0xFF, false, NoteOn(0, 64, 1.0f), {}},
        MidiCase{"MappedController", 0xB0, 0x07, 0x7F, false, {}, std::pair<Vst::ParamID, double>{7, 0.9999999962747097}},
        // 0x87 would index past the 130-entry table: it is controller 7.
        MidiCase{"ControllerIndexBounded", 0xB0, 0x87, 0x40, false, {}, std::pair<Vst::ParamID, double>{7, 64 * kSevenBit}},
        MidiCase{"UnmappedController", 0xB0, 0x05, 0x7F, false, {}, {}},
        MidiCase{"ChannelWithoutMapping", 0xB1, 0x07, 0x7F, false, {}, {}},
        MidiCase{"ChannelPressure", 0xD0, 0x40, 0x00, false, {}, std::pair<Vst::ParamID, double>{7, 64 * kSevenBit}},
        MidiCase{"PitchBendTop", 0xE0, 0x7F, 0x7F, false, {}, std::pair<Vst::ParamID, double>{100, 1.0}},
        MidiCase{"PitchBendCentre", 0xE0, 0x00, 0x40, false, {}, std::pair<Vst::ParamID, double>{100, 0.5000305194408838}},
        MidiCase{"ProgramChange", 0xC0, 0x03, 0x00, false, {}, std::pair<Vst::ParamID, double>{400, 3.0 / 7.0}},
        MidiCase{"ProgramBeyondSteps", 0xC0, 0x09, 0x00, false, {}, {}},
        MidiCase{"ProgramOnChannelWithout", 0xC1, 0x03, 0x00, false, {}, {}},
        MidiCase{"SystemMessage", 0xF8, 0x00, 0x00, false, {}, {}}),
    [](const ::testing::TestParamInfo<MidiCase>& info) { return std::string(info.param.name); });

// With a null event list a note-on is dropped, and with a default mapping controller 7 and pitch
// bend make no point, so the changes stay empty; the null transfer must also be tolerated.
TEST(Vst3HostMidi, WithoutAnEventInputNotesAreDroppedAndWithoutMappingControllersToo) {
  ParameterChanges changes;
  changes.setMaxParameters(4);
  Vst3MidiMapping unmapped;
  for (unsigned char status : {0x90, 0xB0, 0xE0}) {
    AAX_CMidiPacket packet;
    packet.mData[0] = status;
    packet.mData[1] = 7;
    packet.mData[2] = 100;
    CHandleMidi::PushPacket(packet, nullptr, &changes, unmapped, nullptr);
  }
  EXPECT_EQ(changes.getParameterCount(), 0);
}

// ---- State payloads ----

std::vector<std::uint8_t> Payload(std::uint32_t c, std::uint32_t k, std::size_t componentBytes,
                                  std::size_t controllerBytes) {
  // Builds a payload whose declared lengths c and k may differ from the bytes that actually
  // follow, which is how the damaged cases below are made.
  std::vector<std::uint8_t> bytes;
  auto length = [&](std::uint32_t v) {
    // Little-endian, low byte first: 100 becomes 64 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  length(c);
  bytes.insert(bytes.end(), componentBytes, 0xC0);
  length(k);
  bytes.insert(bytes.end(), controllerBytes, 0x0C);
  return bytes;
}

// A crowded call: once the room is taken, note-ons and other events are
// refused, while every key's release still gets in (once).
TEST(Vst3HostMidi, AFullEventListStillTakesEveryRelease) {
  // Room for four events: the fifth note-on below is the first to be refused.
  EventList events(4);
  AAX_CMidiPacket packet;
  packet.mLength = 3;
  auto push = [&](std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    packet.mData[0] = status;
    packet.mData[1] = d1;
    packet.mData[2] = d2;
    CHandleMidi::PushPacket(packet, &events, nullptr, TestMapping(), nullptr);
  };
  for (std::uint8_t pitch = 60; pitch < 65; ++pitch) push(0x90, pitch, 100);
  ASSERT_EQ(events.getEventCount(), 4) << "the fifth note-on finds no room";
  // Poly pressure on a full list is refused like a note-on.
  push(0xA0, 60, 20);
  push(0x80, 60, 0);
  // A second release of channel 0, key 60 is refused, so each channel and key gets in once.
  push(0x80, 60, 0);  // the same key again
  // 2048 releases are pushed, but the one for channel 0, key 60 is already in, so the list grows
  // by 2047 to 4 + 16 × 128.
  for (int channel = 0; channel < 16; ++channel)
    for (int pitch = 0; pitch < 128; ++pitch) push(static_cast<std::uint8_t>(0x80 | channel), pitch, 64);
  // A note-on is still refused after all the releases.
  push(0x90, 61, 100);
  ASSERT_EQ(events.getEventCount(), 4 + 16 * 128) << "one release for every channel and key, nothing else";
  Vst::Event last{};
  ASSERT_EQ(events.getEvent(4 + 16 * 128 - 1, last), kResultOk);
  EXPECT_EQ(last.type, Vst::Event::kNoteOffEvent);
  EXPECT_EQ(last.noteOff.channel, 15);
  EXPECT_EQ(last.noteOff.pitch, 127);

  // Clearing forgets the keys already released as well as the events, so the same release of key
  // 60 is taken again.
  events.clear();
  push(0x80, 60, 0);
  ASSERT_EQ(events.getEventCount(), 1) << "the next call starts empty";
}

TEST(Vst3HostState, AJoinedPayloadSplitsIntoItsTwoParts) {
  const std::vector<std::uint8_t> component(100, 0xC0), controller(20, 0x0C);
  // 4 + 100 + 4 + 20 = 128 bytes: two four-byte lengths around the two states.
  std::vector<std::uint8_t> payload(Vst3StatePayloadSize(100, 20));
  ASSERT_EQ(payload.size(), 128u);
  JoinVst3State(component.data(), 100, controller.data(), 20, payload.data());
  EXPECT_EQ(payload, Payload(100, 20, 100, 20)) << "c, component, k, controller; lengths little-endian";
  Vst3StateParts parts;
  ASSERT_TRUE(SplitVst3State(payload.data(), payload.size(), parts));
  EXPECT_EQ(parts.componentSize, 100u);
  EXPECT_EQ(parts.controllerSize, 20u);
  // The parts point into the payload rather than into copies: the component after the first length
  // at 4, the controller at 4 + 100 + 4 = 108.
  EXPECT_EQ(parts.component, payload.data() + 4);
  EXPECT_EQ(parts.controller, payload.data() + 108);
}

struct DamagedState {
  const char* name;
  std::vector<std::uint8_t> payload;
  bool accepted;
};

class StateLengths : public ::testing::TestWithParam<DamagedState> {};

TEST_P(StateLengths, AreCheckedAgainstThePayload) {
  const DamagedState& c = GetParam();
  Vst3StateParts parts;
  EXPECT_EQ(SplitVst3State(c.payload.data(), c.payload.size(), parts), c.accepted);
}

// Cases: declared 200 against 100 real bytes; 0xFFFFFFFF and 0xFFFFFFF0, which must not wrap when
// added to an offset; a controller declared 21 against 20; declared 19 leaving one trailing byte,
// so the lengths must cover the payload exactly; c = 4 eating the four bytes where k should be;
// seven bytes, short of the two lengths; and an empty payload.
INSTANTIATE_TEST_SUITE_P(
    Vst3Host, StateLengths,
    ::testing::Values(DamagedState{"BothEmpty", Payload(0, 0, 0, 0), true},
                      DamagedState{"ComponentOnly", Payload(3, 0, 3, 0), true},
                      DamagedState{"ComponentRunsPast", Payload(200, 20, 100, 20), false},
                      DamagedState{"ComponentLengthHuge", Payload(0xFFFFFFFFu, 0, 100, 0), false},
                      DamagedState{"ControllerRunsPast", Payload(100, 21, 100, 20), false},
                      DamagedState{"ControllerLengthHuge", Payload(100, 0xFFFFFFF0u, 100, 20), false},
                      DamagedState{"TrailingBytes", Payload(100, 19, 100, 20), false},
                      DamagedState{"NoRoomForTheSecondLength", std::vector<std::uint8_t>{4, 0, 0, 0, 1, 2, 3, 4}, false},
                      DamagedState{"ShorterThanItsLengths", std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0}, false},
                      DamagedState{"Nothing", std::vector<std::uint8_t>{}, false}),
    [](const ::testing::TestParamInfo<DamagedState>& info) { return std::string(info.param.name); });

// ---- Value queues ----

TEST(Vst3HostChanges, PointsStayInOffsetOrderWithinTheirRoom) {
  ParameterChanges changes;
  // Room for a single parameter queue.
  changes.setMaxParameters(1);
  int32 index = -1;
  Vst::IParamValueQueue* queue = changes.addParameterData(5, index);
  ASSERT_NE(queue, nullptr);
  // Asking again for identifier 5 returns the same queue instead of taking new room.
  EXPECT_EQ(changes.addParameterData(5, index), queue) << "one queue per parameter";
  EXPECT_EQ(changes.addParameterData(6, index), nullptr) << "room for one parameter only";
  int32 point = 0;
  // Points are kept sorted by offset whatever order they arrive in, and a point at an offset
  // already present replaces its value, so 10 comes first and 30 holds 0.35.
  queue->addPoint(30, 0.3, point);
  queue->addPoint(10, 0.1, point);
  queue->addPoint(30, 0.35, point);  // same offset: replaced
  ASSERT_EQ(queue->getPointCount(), 2);
  int32 offset = 0;
  Vst::ParamValue value = 0.0;
  queue->getPoint(0, offset, value);
  EXPECT_EQ(offset, 10);
  queue->getPoint(1, offset, value);
  EXPECT_EQ(offset, 30);
  EXPECT_EQ(value, 0.35);
  // Fills the queue to kMaxPoints with rising offsets from 100, so each call adds a point rather
  // than replacing one.
  for (int32 o = 100; queue->getPointCount() < ParamValueQueue::kMaxPoints; ++o) queue->addPoint(o, 0.0, point);
  EXPECT_EQ(queue->addPoint(1000, 0.0, point), kResultFalse) << "no allocation beyond the room";
}

// ---- Run loop ----

class CountingHandler : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
  // The handler lives on the stack: it offers no interfaces and its reference count is a constant
  // 1.
  tresult PLUGIN_API queryInterface(const TUID, void** object) override {
    *object = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
    ++descriptorCalls;
    char byte = 0;
    // Reading the byte empties the pipe so the descriptor is no longer readable at the next
    // dispatch; the (void)! form discards read's result.
    if (drain) (void)!::read(fd, &byte, 1);
    // Lets a test act from inside a dispatch, while the loop is calling handlers.
    if (onCall) onCall();
  }
  void PLUGIN_API onTimer() override { ++timerCalls; }

  int descriptorCalls = 0, timerCalls = 0;
  bool drain = true;
  std::function<void()> onCall;
};

struct Pipe {
  // fds[0] is the read end that gets registered; Fill writes one byte to fds[1], making fds[0]
  // readable.
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Fill() const {
    const char byte = 1;
    EXPECT_EQ(::write(fds[1], &byte, 1), 1);
  }
  int fds[2] = {-1, -1};
};

TEST(Vst3HostRunLoop, CallsHandlersOfReadableDescriptorsAndNoOthers) {
  Vst3RunLoop loop;
  CountingHandler first, second;
  Pipe a, b;
  loop.registerEventHandler(&first, a.fds[0]);
  loop.registerEventHandler(&second, b.fds[0]);
  a.Fill();
  loop.Dispatch();
  // The first dispatch drained pipe a, so a second dispatch must not call first again.
  loop.Dispatch();  // drained: nothing more to read
  EXPECT_EQ(first.descriptorCalls, 1);
  EXPECT_EQ(second.descriptorCalls, 0);

  // A handler that unregisters another during a dispatch: that one is not called.
  a.Fill();
  b.Fill();
  // Pipe b has a byte waiting, so second's count staying 0 shows that an unregistration during a
  // dispatch is honoured within that same dispatch.
  first.onCall = [&] { loop.unregisterEventHandler(&second); };
  loop.Dispatch();
  EXPECT_EQ(second.descriptorCalls, 0);
  loop.unregisterEventHandler(&first);
  EXPECT_TRUE(loop.Empty());
}

TEST(Vst3HostRunLoop, TimersFireWhenDueAndALateDispatchFiresOnce) {
  Vst3RunLoop loop;
  CountingHandler handler;
  // Times are passed explicitly, so every deadline is exact: start is one hour after the clock's
  // zero.
  const auto start = Vst3RunLoop::Clock::time_point{} + std::chrono::hours(1);
  using std::chrono::milliseconds;
  loop.registerTimer(&handler, 50, start);
  loop.Dispatch(start + milliseconds(49));
  EXPECT_EQ(handler.timerCalls, 0);
  loop.Dispatch(start + milliseconds(50));
  EXPECT_EQ(handler.timerCalls, 1);
  // The due time was 100 and the dispatch came at 500: one call, then the next deadline counts
  // from this dispatch, 500 + 50 = 550, as the two checks after it show.
  loop.Dispatch(start + milliseconds(500));
  EXPECT_EQ(handler.timerCalls, 2) << "late: once, not nine times";
  loop.Dispatch(start + milliseconds(549));
  EXPECT_EQ(handler.timerCalls, 2);
  loop.Dispatch(start + milliseconds(550));
  EXPECT_EQ(handler.timerCalls, 3);
  loop.unregisterTimer(&handler);
  loop.Dispatch(start + milliseconds(5000));
  EXPECT_EQ(handler.timerCalls, 3);
}

}  // namespace
