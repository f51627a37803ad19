// The program's line tools: pacing, the raw sink's meter, the flood and the trace lines.
#include <gtest/gtest.h>

#include "proto/receive_framer.h"
#include "sim/runner/byte_meter.h"
#include "sim/runner/flood_generator.h"
#include "sim/runner/frame_trace.h"
#include "sim/runner/line_pacer.h"

namespace tarvo::sim {
namespace {

using platform::Millis;

TEST(LinePacer, PassesTenBitTimesPerByte) {
  LinePacer pacer(9600, Millis{0});
  EXPECT_EQ(pacer.Allowance(Millis{0}), 0u);
  EXPECT_EQ(pacer.WaitForByte(Millis{0}), Millis{2});  // 1.04 ms per byte, rounded up
  std::size_t passed = 0;
  for (int ms = 1; ms <= 1000; ++ms) {
    const std::size_t n = pacer.Allowance(Millis{ms});
    pacer.Consume(n);
    passed += n;
  }
  EXPECT_EQ(passed, 960u);
}

TEST(LinePacer, IdleLineBuildsOnlyAShortBurst) {
  LinePacer pacer(115200, Millis{0});
  EXPECT_EQ(pacer.Allowance(Millis{10000}), 184u);  // 16 ms at 11.52 bytes per ms
  LinePacer slow(300, Millis{0});
  EXPECT_EQ(slow.Allowance(Millis{100000}), 16u);
}

TEST(LinePacer, ZeroMeansUnlimited) {
  LinePacer pacer(0, Millis{0});
  EXPECT_FALSE(pacer.limited());
  EXPECT_GT(pacer.Allowance(Millis{0}), 1000000u);
  EXPECT_EQ(pacer.WaitForByte(Millis{0}), Millis{0});
}

TEST(ByteMeter, ReportsCountAndRate) {
  ByteMeter meter;
  EXPECT_EQ(meter.Report(), "sink: 0 bytes in 0.000 s");
  meter.Add(1000, Millis{500});
  meter.Add(1000, Millis{2500});
  EXPECT_EQ(meter.Report(), "sink: 2000 bytes in 2.000 s, 1000 bytes/s");
}

class Frames final : public proto::ReceiveItemSink {
 public:
  void DeliverItem(proto::ItemKind kind, std::span<const uint8_t> bytes) override {
    if (kind == proto::ItemKind::kFrame) {
      ++frames;
      last_payload_byte = bytes[proto::kHeaderSize + 3];
    } else {
      ++raw;
    }
  }
  bool HasRoomForTwoItems() override { return true; }
  int frames = 0;
  int raw = 0;
  uint8_t last_payload_byte = 0;
};

TEST(FloodGenerator, MakesWholeValidFramesOnDemand) {
  FloodGenerator flood(300, 333);
  std::vector<uint8_t> out;
  flood.Fill(out, 1000);
  EXPECT_EQ(out.size(), 3u * 340u);
  out.clear();
  flood.Fill(out, SIZE_MAX);
  EXPECT_TRUE(flood.done());
  Frames sink;
  proto::ReceiveFramer framer(sink);
  proto::FeedStream(framer, out);
  EXPECT_EQ(sink.frames, 297);
  EXPECT_EQ(sink.raw, 0);
  EXPECT_EQ(sink.last_payload_byte, static_cast<uint8_t>(299));
}

TEST(FrameTrace, OneLinePerEvent) {
  const std::vector<uint8_t> payload = {0x0A, 0x20, 0x00};
  TraceEvent frame;
  frame.kind = TraceEvent::Kind::kFrame;
  frame.type = 0x52;
  frame.opcode = 0x00;
  frame.payload = payload;
  EXPECT_EQ(FormatTrace(frame), "RX Request GAP_INQUIRY 0A 20 00");
  frame.direction = Direction::kSent;
  frame.type = 0x41;
  frame.opcode = 0x7A;
  frame.note = "fault: end byte corrupted";
  EXPECT_EQ(FormatTrace(frame, 2), "TX 0x41 0x7A 0A 20 ... (fault: end byte corrupted)");
  TraceEvent dropped;
  dropped.kind = TraceEvent::Kind::kDropped;
  dropped.count = 6;
  dropped.note = "header checksum wrong";
  EXPECT_EQ(FormatTrace(dropped), "RX dropped 6 bytes (header checksum wrong)");
  TraceEvent raw;
  raw.kind = TraceEvent::Kind::kRaw;
  raw.direction = Direction::kSent;
  raw.count = 12;
  EXPECT_EQ(FormatTrace(raw), "TX raw 12 bytes");
}

}  // namespace
}  // namespace tarvo::sim
