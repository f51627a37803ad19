// Packet assembly over split, corrupted and oversized input.
#include <gtest/gtest.h>

#include "smart/module/frame_assembler.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

struct AssemblyRow {
  std::string name;
  std::vector<std::vector<uint8_t>> arrivals;  // each piece arrives before one poll
  std::vector<std::vector<uint8_t>> payloads;  // the packets completed, in order
  uint32_t position_after = 0;
};

class AssembleFrameTest : public ::testing::TestWithParam<AssemblyRow> {};

TEST_P(AssembleFrameTest, DeliversExactlyTheValidPackets) {
  platform::MemoryLine line;
  CSerialPort port;
  port.Attach(Borrow(line.host()), {});
  ReceivedPacket packet;
  uint32_t position = 0;
  std::vector<std::vector<uint8_t>> got;
  for (const auto& piece : GetParam().arrivals) {
    line.module().Write(piece.data(), piece.size());
    std::size_t n = port.BytesWaiting().bytes;
    while (n > 0) {
      n = AssembleFrame(port, packet, position, n);
      if (packet.complete) {
        got.emplace_back(packet.Payload().begin(), packet.Payload().end());
        packet.complete = false;
      }
      if (n == 0) n = port.BytesWaiting().bytes;
    }
  }
  EXPECT_EQ(got, GetParam().payloads);
  EXPECT_EQ(position, GetParam().position_after);
}

std::string Name(const ::testing::TestParamInfo<AssemblyRow>& row) {
  std::string name = row.param.name;
  for (char& c : name) c = (c == '-') ? '_' : c;
  return name;
}

std::vector<uint8_t> Oversized() {
  // Length 340 with a correct checksum, then a valid packet.
  std::vector<uint8_t> bytes{0x02, 0x69, 0x10, 0x54, 0x01, 0xCE};
  bytes.resize(bytes.size() + 341, 0x55);
  const auto good = Hex("02 43 03 01 00 47 00 03");
  bytes.insert(bytes.end(), good.begin(), good.end());
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AssembleFrameTest,
    ::testing::Values(
        AssemblyRow{"whole-packet", {Hex("02 43 03 02 00 48 00 41 03")}, {Hex("00 41")}},
        AssemblyRow{"noise-before-stx", {Hex("FF 00 13 02 43 03 01 00 47 00 03")}, {Hex("00")}},
        AssemblyRow{"zero-length", {Hex("02 69 25 00 00 8E 03")}, {{}}},
        AssemblyRow{"split-in-header", {Hex("02 43 03"), Hex("01 00 47 00 03")}, {Hex("00")}},
        AssemblyRow{"header-part-taken-and-kept", {Hex("02 43 03 01")}, {}, 4},
        AssemblyRow{"split-in-payload",
                    {Hex("02 43 03 03 00 49 00"), Hex("41"), Hex("42 03")},
                    {Hex("00 41 42")}},
        AssemblyRow{"bad-checksum-then-good",
                    {Hex("02 43 03 01 00 48 02 43 03 01 00 47 07 03")},
                    {Hex("07")}},
        AssemblyRow{"wrong-end-byte-dropped",
                    {Hex("02 43 03 01 00 47 00 04 02 43 03 01 00 47 09 03")},
                    {Hex("09")}},
        AssemblyRow{"oversized-length-dropped", {Oversized()}, {Hex("00")}},
        AssemblyRow{"largest-payload-fits",
                    {[] {
                      std::vector<uint8_t> b{0x02, 0x69, 0x10, 0x53, 0x01, 0xCD};
                      b.resize(b.size() + 339, 0x55);
                      b.push_back(0x03);
                      return b;
                    }()},
                    {std::vector<uint8_t>(339, 0x55)}}),
    Name);

// The poll ends while a header is only partly in; the packet is dispatched once the rest comes.
TEST_F(PanelFixture, PollReturnsOnAPartialHeaderAndDispatchesWhenTheRestArrives) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  const auto frame = Hex("02 43 1A 01 00 5E 00 03");  // RESTORE_FACTORY_SETTINGS confirm
  for (std::size_t cut = 1; cut < 6; ++cut) {
    line.module().Write(frame.data(), cut);
    app.PollCycle(PanelApp::kPollTimer);
    EXPECT_TRUE(Lines().empty());
    line.module().Write(frame.data() + cut, frame.size() - cut);
    app.PollCycle(PanelApp::kPollTimer);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Restore Factory Settings, 0x00"}) << cut;
  }
}

}  // namespace
}  // namespace tarvo::smart::testing
