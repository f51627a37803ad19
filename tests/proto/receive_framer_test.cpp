#include "proto/receive_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace tarvo::proto {
namespace {

using testing::Bytes;
using testing::Hex;

// Records items as "F:<hex>" or "R:<hex>"; room can be withheld.
class RecordingSink : public ReceiveItemSink {
 public:
  void DeliverItem(ItemKind kind, std::span<const uint8_t> bytes) override {
    items.push_back((kind == ItemKind::kFrame ? "F:" : "R:") + Hex(bytes.data(), bytes.size()));
  }
  bool HasRoomForTwoItems() override {
    ++room_checks;
    return room;
  }
  std::vector<std::string> items;
  bool room = true;
  int room_checks = 0;
};

std::vector<std::string> Items(std::initializer_list<const char*> hex_items) {
  std::vector<std::string> out;
  for (const char* item : hex_items) {
    out.push_back(std::string(item, 2) + Hex(Bytes(item + 2).data(), Bytes(item + 2).size()));
  }
  return out;
}

struct FramerCase {
  std::string name;
  std::vector<std::string> chunks;  // each chunk arrives without a pause; a gap follows each
  std::vector<std::string> items;   // expected, "F:" frame or "R:" raw run, hex
};

void PrintTo(const FramerCase& c, std::ostream* os) {
  *os << c.name;
}

class FramerTable : public ::testing::TestWithParam<FramerCase> {};

TEST_P(FramerTable, CutsStreamIntoItems) {
  RecordingSink sink;
  ReceiveFramer framer(sink);
  for (const auto& chunk : GetParam().chunks) {
    const auto bytes = Bytes(chunk);
    ASSERT_EQ(FeedStream(framer, bytes), bytes.size());
  }
  std::vector<std::string> expected;
  for (const auto& item : GetParam().items) {
    const auto bytes = Bytes(item.substr(2));
    expected.push_back(item.substr(0, 2) + Hex(bytes.data(), bytes.size()));
  }
  EXPECT_EQ(sink.items, expected);
}

const std::string kEmptyConfirm = "02 43 00 00 00 43 03";
const std::string kReady = "02 69 25 04 00 92 30 32 31 32 03";  // VELDA_READY "0212"

INSTANTIATE_TEST_SUITE_P(
    Streams, FramerTable,
    ::testing::Values(
        FramerCase{"empty-payload-frame", {kEmptyConfirm}, {"F:" + kEmptyConfirm}},
        FramerCase{"indication-with-payload", {kReady}, {"F:" + kReady}},
        FramerCase{"frames-back-to-back",
                   {kEmptyConfirm + " " + kReady},
                   {"F:" + kEmptyConfirm, "F:" + kReady}},
        FramerCase{"noise-before-frame-in-same-step",
                   {"41 42 " + kEmptyConfirm},
                   {"R:41 42", "F:" + kEmptyConfirm}},
        FramerCase{"request-type-is-raw", {"02 52 26 00 00 78 03"}, {"R:02 52 26 00 00 78 03"}},
        FramerCase{"response-type-is-raw", {"02 72 26 00 00 98 03"}, {"R:02 72 26 00 00 98 03"}},
        FramerCase{"wrong-checksum", {"02 43 00 00 00 44 03"}, {"R:02 43 00 00 00 44 03"}},
        FramerCase{"wrong-end-byte-then-frame",
                   {"02 43 00 00 00 43 04 " + kEmptyConfirm},
                   {"R:02 43 00 00 00 43 04", "F:" + kEmptyConfirm}},
        // The failing end byte is a start byte, but bytes of a rejected candidate are never looked
        // at again, so what follows is no frame either.
        FramerCase{"rejected-end-byte-not-reexamined",
                   {"02 43 00 00 00 43 02 43 00 00 00 43 03"},
                   {"R:02 43 00 00 00 43 02 43 00 00 00 43 03"}},
        FramerCase{"type-byte-start-not-reexamined",
                   {"02 02 43 00 00 00 43 03"},
                   {"R:02 02 43 00 00 00 43 03"}},
        FramerCase{
            "max-payload-333", {"02 43 00 4D 01 91 55*333 03"}, {"F:02 43 00 4D 01 91 55*333 03"}},
        // n = 334: the five header bytes are raw; the checksum position is hunted again, and here
        // it holds the start of a good frame.
        FramerCase{"payload-334-rejected-at-length",
                   {"02 43 00 4E 01 " + kEmptyConfirm},
                   {"R:02 43 00 4E 01", "F:" + kEmptyConfirm}},
        FramerCase{"noise-341-without-pause", {"41*341"}, {"R:41*340", "R:41"}},
        FramerCase{
            "start-byte-flood-stays-bounded", {"02*700"}, {"R:02*340", "R:02*340", "R:02*20"}},
        FramerCase{"frame-after-339-noise",
                   {"41*339 " + kEmptyConfirm},
                   {"R:41*339", "F:" + kEmptyConfirm}},
        FramerCase{"rejection-overflows-raw-run",
                   {"41*339 02 43 00 00 00 44 " + kEmptyConfirm},
                   {"R:41*339 02", "R:43 00 00 00 44", "F:" + kEmptyConfirm}},
        FramerCase{"gap-inside-payload",
                   {"02 43 05 02 00 4A 11", "22 03 41"},
                   {"R:02 43 05 02 00 4A 11", "R:22 03 41"}},
        FramerCase{"gap-inside-length",
                   {"02 43 00 05", "00 48 " + kEmptyConfirm},
                   {"R:02 43 00 05", "R:00 48", "F:" + kEmptyConfirm}},
        FramerCase{
            "gap-after-start-byte", {"41 02", kEmptyConfirm}, {"R:41 02", "F:" + kEmptyConfirm}},
        FramerCase{
            "gap-before-end-byte", {"02 43 00 00 00 43", "03"}, {"R:02 43 00 00 00 43", "R:03"}},
        FramerCase{"gap-between-frames-delivers-nothing-extra",
                   {kEmptyConfirm, kReady},
                   {"F:" + kEmptyConfirm, "F:" + kReady}},
        FramerCase{"noise-and-gaps-only", {"41", "42 43"}, {"R:41", "R:42 43"}}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(ReceiveFramer, ReadsExactlyOneFieldAtATime) {
  RecordingSink sink;
  ReceiveFramer framer(sink);
  std::vector<std::size_t> counts;
  const auto stream = Bytes(kReady);
  std::size_t pos = 0;
  ReadRequest request = framer.Next(0);
  while (pos < stream.size()) {
    counts.push_back(request.count);
    std::copy_n(stream.begin() + pos, request.count, request.where);
    pos += request.count;
    request = framer.Next(request.count);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 2, 1, 4, 1}));
  EXPECT_EQ(sink.items.size(), 1u);
}

TEST(ReceiveFramer, StopsWithoutRoomAndResumesWhenRoomReturns) {
  RecordingSink sink;
  ReceiveFramer framer(sink);
  sink.room = false;
  const auto frame = Bytes(kEmptyConfirm);
  // The first call already checks for room: the queue outlives a close and may still be full.
  EXPECT_TRUE(framer.Next(0).stop());
  EXPECT_TRUE(framer.Next(0).stop());
  sink.room = true;
  ReadRequest request = framer.Next(0);
  ASSERT_FALSE(request.stop());
  // Deliver a frame; with no room afterwards the framer stops before reading on.
  std::size_t pos = 0;
  while (pos < frame.size()) {
    std::copy_n(frame.begin() + pos, request.count, request.where);
    pos += request.count;
    if (pos == frame.size()) sink.room = false;
    request = framer.Next(request.count);
  }
  EXPECT_TRUE(request.stop());
  EXPECT_EQ(sink.items.size(), 1u);
}

TEST(ReceiveFramer, NoRoomCheckAfterRejectionThatDeliversNothing) {
  RecordingSink sink;
  ReceiveFramer framer(sink);
  const auto bytes = Bytes("41 02 52 41 41");
  ReadRequest request = framer.Next(0);
  const int checks_at_start = sink.room_checks;
  for (uint8_t b : bytes) {
    *request.where = b;
    request = framer.Next(1);
  }
  EXPECT_EQ(sink.room_checks, checks_at_start);
  EXPECT_TRUE(sink.items.empty());
}

TEST(ReceiveFramer, FinishDeliversPendingRawRun) {
  RecordingSink sink;
  ReceiveFramer framer(sink);
  ReadRequest request = framer.Next(0);
  for (uint8_t b : Bytes("41 02 43 00")) {
    *request.where = b;
    request = framer.Next(1);
  }
  ASSERT_TRUE(sink.items.empty());
  framer.Finish();
  EXPECT_EQ(sink.items, Items({"R:41 02 43 00"}));
}

// Bytes a rejection leaves behind while the queue is full are kept for the next open, not lost.
TEST(ReceiveFramer, LeftoverRawBytesSurviveCloseWithoutRoom) {
  RecordingSink sink;
  ReceiveFramer framer(sink);
  const auto bytes = Bytes("41*339 02 43 00 00 00 44");
  ReadRequest request = framer.Next(0);
  for (std::size_t pos = 0; pos < bytes.size() && !request.stop();) {
    const std::size_t count = request.count;
    std::copy_n(bytes.begin() + pos, count, request.where);
    pos += count;
    if (pos == bytes.size()) sink.room = false;
    request = framer.Next(count);
  }
  EXPECT_TRUE(request.stop());
  EXPECT_EQ(sink.items.size(), 1u);
  framer.Finish();  // no room: nothing may be delivered
  EXPECT_EQ(sink.items.size(), 1u);
  sink.room = true;
  ASSERT_FALSE(framer.Next(0).stop());
  framer.Finish();
  EXPECT_EQ(sink.items.back(), Items({"R:43 00 00 00 44"}).front());
}

}  // namespace
}  // namespace tarvo::proto
