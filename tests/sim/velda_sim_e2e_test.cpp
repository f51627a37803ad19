// velda-sim as a program over a real pty pair: the first line names the device, requests get their
// replies through it, stdin commands are answered, --com registers the device for as long as the
// simulator runs, and SIGTERM ends it cleanly.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial_device.h"
#include "proto/frame.h"
#include "proto/opcodes.h"
#include "tests/support/run_program.h"

extern char** environ;

namespace tarvo::sim {
namespace {

using namespace std::chrono_literals;
using proto::Opcode;

// velda-sim with pipes on stdin and stdout.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int in[2];
    int out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), VELDA_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, VELDA_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) close(stdin_);
    close(stdout_);
  }

  /// The next line on stdout, or "" after `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      const ssize_t n = read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  /// Reads lines until one starts with `prefix`; returns it, or "" after `timeout`.
  std::string WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string line = ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (line.rfind(prefix, 0) == 0) return line;
    }
    return "";
  }
  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseStdin() {
    close(stdin_);
    stdin_ = -1;
  }
  void Signal(int number) { kill(pid_, number); }
  /// The exit code, or -1 when it did not end within `timeout`.
  int Wait(std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

// Reads frames from the device until one of `type` and `opcode` arrives (other bytes are skipped).
std::vector<uint8_t> AwaitFrame(platform::SerialDevice& port, proto::PacketType type,
                                Opcode opcode) {
  std::vector<uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    uint8_t chunk[512];
    const auto got = port.Read(chunk, sizeof chunk, {20, 200});
    bytes.insert(bytes.end(), chunk, chunk + got.bytes);
    for (std::size_t start = 0; start + proto::kFrameOverhead <= bytes.size(); ++start) {
      if (bytes[start] != proto::kStartByte) continue;
      const std::size_t size = (bytes[start + 3] | (bytes[start + 4] << 8)) + proto::kFrameOverhead;
      if (start + size > bytes.size()) continue;
      const auto frame = proto::ParseFrame(std::span(bytes).subspan(start, size));
      if (frame && frame->type == static_cast<uint8_t>(type) && frame->opcode == +opcode) {
        return std::vector<uint8_t>(frame->payload.begin(), frame->payload.end());
      }
    }
  }
  ADD_FAILURE() << "no " << proto::OpcodeName(opcode);
  return {};
}

void SendRequest(platform::SerialDevice& port, Opcode opcode, const std::vector<uint8_t>& payload) {
  const auto frame = proto::MakeFrame(proto::PacketType::kRequest, +opcode, payload);
  ASSERT_EQ(port.Write(frame.data(), frame.size(), 1000).bytes, frame.size());
}

TEST(VeldaSim, AnswersOverItsPtyAndTakesCommands) {
  SimProcess sim({});
  const std::string path = sim.ReadLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << "first line: " << path;
  EXPECT_EQ(sim.ReadLine(), "TX Indicator VELDA_READY 04 30 32 31 32");

  platform::SerialDevice port;
  ASSERT_TRUE(port.Open(path)) << path;
  SendRequest(port, Opcode::GAP_READ_LOCAL_BDA, {});
  EXPECT_EQ(AwaitFrame(port, proto::PacketType::kConfirm, Opcode::GAP_READ_LOCAL_BDA),
            (std::vector<uint8_t>{0, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00}));
  EXPECT_EQ(sim.WaitForLine("RX Request"), "RX Request GAP_READ_LOCAL_BDA");
  EXPECT_EQ(sim.ReadLine(), "TX Confirm GAP_READ_LOCAL_BDA 00 55 44 33 22 11 00");

  sim.Command("frame i SPP_INCOMING_DATA 01 02 00 41 42");
  EXPECT_EQ(sim.WaitForLine("ok"), "ok frame sent");
  EXPECT_EQ(AwaitFrame(port, proto::PacketType::kIndication, Opcode::SPP_INCOMING_DATA),
            (std::vector<uint8_t>{1, 2, 0, 'A', 'B'}));

  sim.CloseStdin();  // end of stdin does not end it
  SendRequest(port, Opcode::GAP_GET_FIXED_PIN, {});
  EXPECT_EQ(AwaitFrame(port, proto::PacketType::kConfirm, Opcode::GAP_GET_FIXED_PIN),
            (std::vector<uint8_t>{0, 4, '0', '0', '0', '0'}));
  port.Close();
  sim.Signal(SIGINT);
  EXPECT_EQ(sim.Wait(), 0);
}

TEST(VeldaSim, ComNameIsRegisteredWhileItRuns) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("velda-sim-ports-" + std::to_string(getpid()) + ".ini");
  std::filesystem::remove(file);
  setenv("TARVO_PORTS_FILE", file.c_str(), 1);
  auto read_file = [&] {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  {
    SimProcess sim({"--com", "7", "--no-stdin", "--quiet"});
    const std::string path = sim.ReadLine();
    ASSERT_FALSE(path.empty());
    // Registered before the line appears: a program started on the line finds the name at once.
    const std::string text = read_file();
    EXPECT_NE(text.find("COM7=" + path), std::string::npos) << text;
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
  }
  EXPECT_EQ(read_file().find("COM7="), std::string::npos) << "removed on exit";
  unsetenv("TARVO_PORTS_FILE");
  std::filesystem::remove(file);
}

TEST(VeldaSim, SinkCountsEveryByteAndFloodSendsWholeFrames) {
  SimProcess sim({"--sink", "--flood", "50", "--flood-size", "100", "--quiet"});
  const std::string path = sim.ReadLine();
  platform::SerialDevice port;
  ASSERT_TRUE(port.Open(path));
  const std::vector<uint8_t> junk(3000, 0x5A);
  ASSERT_EQ(port.Write(junk.data(), junk.size(), 2000).bytes, junk.size());
  // VELDA_READY from power-on (12 bytes), then the flood that the first byte from the host
  // started: 50 frames of 107 bytes.
  constexpr std::size_t kReady = 12;
  std::vector<uint8_t> got;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (got.size() < kReady + 50 * 107 && std::chrono::steady_clock::now() < deadline) {
    uint8_t chunk[4096];
    const auto r = port.Read(chunk, sizeof chunk, {20, 200});
    got.insert(got.end(), chunk, chunk + r.bytes);
  }
  ASSERT_EQ(got.size(), kReady + 50u * 107u);
  const auto ready = proto::ParseFrame(std::span(got).first(kReady));
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->opcode, +Opcode::VELDA_READY);
  for (std::size_t i = 0; i < 50; ++i) {
    const auto frame = proto::ParseFrame(std::span(got).subspan(kReady + i * 107, 107));
    ASSERT_TRUE(frame) << "frame " << i;
    EXPECT_EQ(frame->payload[3], i);
  }
  EXPECT_EQ(sim.WaitForLine("flood"), "flood: 50 frames sent");
  sim.Command("sink off");
  EXPECT_EQ(sim.WaitForLine("sink:").rfind("sink: 3000 bytes in ", 0), 0u);
  sim.Command("quit");
  EXPECT_EQ(sim.Wait(), 0);
}

TEST(VeldaSim, MalformedScenarioIsRefusedWithPathAndReason) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("velda-sim-bad-" + std::to_string(getpid()) + ".json");
  std::ofstream(file) << R"({"devices": [{"address": "nope"}]})";
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::string program = VELDA_SIM_PATH;
  std::string option = "--scenario";
  std::string name = file.string();
  char* argv[] = {program.data(), option.data(), name.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, VELDA_SIM_PATH, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  char text[512] = {};
  const ssize_t n = read(err[0], text, sizeof text - 1);
  close(err[0]);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0),
            "velda-sim: " + name +
                ": /devices/0/address: expected an address like \"00:1A:7D:DA:71:13\"\n");
  std::filesystem::remove(file);
}

TEST(VeldaSim, OptionErrorsEndWithTheUsageCode) {
  struct Row {
    std::vector<std::string> args;
    int code;
  };
  const Row rows[] = {
      {{"--help"}, 0},         {{"--no-such-option"}, 2},
      {{"--baud"}, 2},         {{"--modem-data", "chew"}, 2},
      {{"--firmware", ""}, 2}, {{"--noise", "16"}, 2},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv{VELDA_SIM_PATH};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto result = tarvo::testing::RunProgram(argv, "", 10000);
    EXPECT_EQ(result.exit_code, row.code) << row.args[0] << "\n" << result.err;
  }
}

// The modem for the control panel's dial-up bridge, on a pty of its own.
TEST(VeldaSim, ModemAnswersAtCommandsAndEchoesDataAfterConnect) {
  SimProcess sim({"--modem"});
  const std::string path = sim.ReadLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << "first line: " << path;
  platform::SerialDevice port;
  ASSERT_TRUE(port.Open(path));
  auto exchange = [&](const std::string& text, std::size_t expect) {
    EXPECT_EQ(port.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1000).bytes,
              text.size());
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (got.size() < expect && std::chrono::steady_clock::now() < deadline) {
      uint8_t chunk[256];
      const auto read = port.Read(chunk, sizeof chunk, {20, 200});
      got.append(chunk, chunk + read.bytes);
    }
    return got;
  };
  EXPECT_EQ(exchange("ATE0\r", 11), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(exchange("ATD*99#\r", 19), "\r\nCONNECT 115200\r\n");
  EXPECT_EQ(exchange("hello", 5), "hello");
  sim.Command("state");
  EXPECT_NE(sim.WaitForLine("state:").find("connected"), std::string::npos);
  sim.Command("quit");
  EXPECT_EQ(sim.Wait(), 0);
}

// A remote device's event started from stdin: a phone's audio gateway rings the host.
TEST(VeldaSim, RingCommandReachesTheHostAsItsOwnPacket) {
  const auto scenario = std::filesystem::path(::testing::TempDir()) / "ring_scenario.json";
  std::ofstream(scenario) << R"({"devices": [{"address": "00:1A:7D:DA:71:13", "services": [
      {"uuid": "0x1112", "channel": 3, "behaviour": {"type": "audio-gateway"}}]}]})";
  SimProcess sim({"--quiet", "--scenario", scenario.string()});
  const std::string path = sim.ReadLine();
  platform::SerialDevice port;
  ASSERT_TRUE(port.Open(path));
  sim.Command("incoming 00:1A:7D:DA:71:13 1 3");
  EXPECT_EQ(sim.WaitForLine("ok").rfind("ok 00:1A:7D:DA:71:13", 0), 0u);
  AwaitFrame(port, proto::PacketType::kIndication, Opcode::SPP_INCOMMING_LINK_ESTABLISHED);
  sim.Command("ring 1");
  EXPECT_EQ(sim.WaitForLine("ok").rfind("ok port 1: audio gateway, 1 rings", 0), 0u);
  const auto data = AwaitFrame(port, proto::PacketType::kIndication, Opcode::SPP_INCOMING_DATA);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 8, 0, '\r', '\n', 'R', 'I', 'N', 'G', '\r', '\n'}));
  sim.Command("quit");
  EXPECT_EQ(sim.Wait(), 0);
}

}  // namespace
}  // namespace tarvo::sim
