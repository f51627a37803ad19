// velda-sim's line commands: parsing, and their effect on the module in-process.
#include <gtest/gtest.h>

#include "sim/runner/control_executor.h"
#include "tests/sim/sim_host.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;
using proto::PacketType;
using Kind = ControlCommand::Kind;

struct ParseCase {
  const char* name;
  const char* line;
  Kind kind;  // kNone with `error` set: must be refused
  const char* error = "";
};

class Commands : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Commands, ParseOrRefuse) {
  const auto parsed = ParseControlCommand(GetParam().line);
  if (std::string(GetParam().error).empty()) {
    ASSERT_TRUE(std::holds_alternative<ControlCommand>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<ControlCommand>(parsed).kind, GetParam().kind);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Commands,
    ::testing::Values(
        ParseCase{"empty", "   ", Kind::kNone}, ParseCase{"comment", "# a note", Kind::kNone},
        ParseCase{"frame", "frame i VELDA_READY 04 30 32 31 32", Kind::kFrame},
        ParseCase{"frame-number-type", "frame 0x41 0x7A", Kind::kFrame},
        ParseCase{"frame-bad-hex", "frame i VELDA_READY 4", Kind::kNone, "bad hex bytes"},
        ParseCase{"raw", "raw 020300", Kind::kRaw},
        ParseCase{"raw-empty", "raw", Kind::kNone, "usage: raw HEX"},
        ParseCase{"incoming", "incoming 00:1A:7D:DA:71:13 1 1", Kind::kIncoming},
        ParseCase{"incoming-port-range", "incoming 00:1A:7D:DA:71:13 31 1", Kind::kNone,
                  "ports and channels are 1 to 30"},
        ParseCase{"data", "data 1 AT+CKPD=200\\r", Kind::kData},
        ParseCase{"data-bad-escape", "data 1 oops\\q", Kind::kNone, "usage: data PORT TEXT"},
        ParseCase{"fault", "fault silent GAP_INQUIRY", Kind::kFault},
        ParseCase{"fault-clear", "fault clear", Kind::kFaultClear},
        ParseCase{"fault-bad", "fault silent NOPE", Kind::kNone, "unknown opcode \"NOPE\""},
        ParseCase{"flood", "flood 1000 100", Kind::kFlood},
        ParseCase{"flood-too-big", "flood 10 334", Kind::kNone, "usage: flood N [SIZE 3..333]"},
        ParseCase{"sink", "sink on", Kind::kSink},
        ParseCase{"audio-off", "audio off", Kind::kAudio},
        ParseCase{"remote", "remote 3 gain mic 5", Kind::kRemote},
        ParseCase{"remote-needs-words", "remote 3", Kind::kNone, "usage: remote PORT WORDS..."},
        ParseCase{"ring", "ring 4", Kind::kRemote}, ParseCase{"button", "button 3", Kind::kRemote},
        ParseCase{"record", "record 1 /tmp/x.bin", Kind::kRemote},
        ParseCase{"ring-bad-port", "ring 31", Kind::kNone, "usage: ring PORT ..."},
        ParseCase{"unknown", "dance", Kind::kNone, "unknown command \"dance\" (help lists them)"}),
    RowName<ParseCase>);

TEST(Unescape, EscapesBecomeBytes) {
  EXPECT_EQ(Unescape("a\\r\\n\\t\\\\\\x7F"),
            (std::vector<uint8_t>{'a', '\r', '\n', '\t', '\\', 0x7F}));
  EXPECT_FALSE(Unescape("\\x7"));
  EXPECT_FALSE(Unescape("\\"));
}

class RecordingProgram final : public ProgramControl {
 public:
  void SendNoise(uint64_t bytes) override { calls.push_back("noise " + std::to_string(bytes)); }
  void StartFlood(uint64_t frames, std::size_t size) override {
    calls.push_back("flood " + std::to_string(frames) + " " + std::to_string(size));
  }
  void SetSink(bool on) override { calls.push_back(on ? "sink on" : "sink off"); }
  void Quit() override { calls.push_back("quit"); }
  void HostBreak() override { calls.push_back("break"); }
  std::vector<std::string> calls;
};

class Executor : public ::testing::Test {
 protected:
  SimHost host;
  RecordingProgram program;
  ControlExecutor executor{host.module, program};
};

TEST_F(Executor, FrameCommandSendsTheFrame) {
  EXPECT_EQ(executor.Run("frame i VELDA_READY 04 30 32 31 32"),
            (std::vector<std::string>{"ok frame sent"}));
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::VELDA_READY));
}

TEST_F(Executor, RemoteEventsReachTheHost) {
  EXPECT_EQ(executor.Run("incoming 00:1A:7D:DA:71:13 1 1")[0],
            "ok 00:1A:7D:DA:71:13 opens a link to port 1");
  host.Advance(100);
  host.TakeFrames();
  EXPECT_EQ(executor.Run("data 1 RING\\r\\n")[0], "ok 6 bytes sent");
  std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{1, 6, 0, 'R', 'I', 'N', 'G', '\r', '\n'}));
  EXPECT_EQ(executor.Run("audio 00:1A:7D:DA:71:13")[0], "ok audio open");
  EXPECT_EQ(executor.Run("release 1")[0], "ok released");
  frames = host.TakeFrames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::SPP_LINK_RELEASED));
  EXPECT_EQ(frames[1].payload[0], 0x13);
  EXPECT_EQ(executor.Run("release 1")[0], "error: no link on port 1");
}

TEST_F(Executor, DropMakesPagesTimeOutUntilTheDeviceAppears) {
  EXPECT_EQ(executor.Run("drop 00:1A:7D:DA:71:13")[0], "ok 00:1A:7D:DA:71:13 out of range");
  EXPECT_EQ(host.Confirm(Opcode::SDAP_CONNECT, Bytes(kEcho)).payload[0], 0x04);
  executor.Run("appear 00:1A:7D:DA:71:13");
  EXPECT_EQ(host.Confirm(Opcode::SDAP_CONNECT, Bytes(kEcho)).payload[0], 0x00);
  EXPECT_EQ(executor.Run("drop 00:1A:7D:DA:71:13")[0], "ok 00:1A:7D:DA:71:13 out of range");
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::SDAP_CONNECTION_LOST));
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x08}));
}

TEST_F(Executor, FaultsAreAddedListedAndCleared) {
  executor.Run("fault status GAP_READ_LOCAL_BDA 0x44 1");
  EXPECT_EQ(executor.Run("faults"),
            (std::vector<std::string>{"fault: status GAP_READ_LOCAL_BDA 0x44 1"}));
  executor.Run("fault clear");
  EXPECT_EQ(executor.Run("faults"), (std::vector<std::string>{"no faults"}));
}

TEST_F(Executor, ProgramCommandsGoToTheProgram) {
  for (const char* line : {"noise 5", "flood 7 100", "sink on", "break", "quit"})
    executor.Run(line);
  EXPECT_EQ(program.calls,
            (std::vector<std::string>{"noise 5", "flood 7 100", "sink on", "break", "quit"}));
}

TEST_F(Executor, StateListsIdentityLinksAndDevices) {
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Concat({{1}, Bytes(kEcho), {1}}), 100);
  const std::vector<std::string> lines = executor.Run("state");
  auto has = [&](const std::string& text) {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("state: module: Bluetooth operation, firmware 0212, with EEPROM"));
  EXPECT_TRUE(has("name \"Tarvo Sim\", address 00:11:22:33:44:55"));
  EXPECT_TRUE(has("link port 1: 00:1A:7D:DA:71:13 channel 1, open, echo, 0 bytes echoed"));
  EXPECT_TRUE(has("ACL links: 00:1A:7D:DA:71:13"));
  EXPECT_TRUE(has("device 00:0B:CE:05:66:A1 \"Printer\": in range, 1 services"));
}

TEST_F(Executor, ErrorsAreAnswered) {
  EXPECT_EQ(executor.Run("incoming 00:00:00:00:00:99 1 1")[0],
            "error: no device 00:00:00:00:00:99 in range");
  EXPECT_EQ(executor.Run("audio 00:1A:7D:DA:71:13")[0], "error: no ACL link to 00:1A:7D:DA:71:13");
  EXPECT_EQ(executor.Run("bogus")[0], "error: unknown command \"bogus\" (help lists them)");
}

}  // namespace
}  // namespace tarvo::sim::testing
