#pragma once
// What `tarvo module` runs against velda-sim have in common: the lines every connection prints,
// the requests the simulated module received apart from the connection's own, and a folder for
// each test's files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::testing {

using Lines = std::vector<std::string>;

// What every run prints while it connects and when it ends. The module's "Tarvo Ready" comes
// either before the port was purged or after the reset the panel sends for the version, so it and
// the RESET request are left out of what is compared.
inline const Lines kConnectLines = {"*** COM Port opened successfully ***",
                                    "Scan Mode Set, Connectable:01, Discoverable:01",
                                    "Scan Mode Set, Status:00",
                                    "Read Local Name, 0x00",
                                    "Read Local BD_Addr, 0x00",
                                    "Get Fixed Pin, Status:00"};
inline const char* const kReadyLine = "Tarvo Ready, v0212";
inline const char* const kClosedLine = "*** COM Port closed ***";
inline const Lines kConnectRequests = {
    "RX Request GAP_SET_SCANMODE 01 01", "RX Request GAP_READ_LOCAL_NAME",
    "RX Request GAP_READ_LOCAL_BDA", "RX Request GAP_GET_FIXED_PIN"};

inline Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line != kReadyLine && line != "RX Request RESET") lines.push_back(line);
  }
  return lines;
}

/// The requests velda-sim received, without the connection's own.
inline Lines ActionRequests(const std::string& sim_output) {
  Lines requests;
  for (const auto& line : SplitLines(sim_output)) {
    if (line.rfind("RX Request", 0) == 0) requests.push_back(line);
  }
  if (requests.size() >= kConnectRequests.size() &&
      Lines(requests.begin(), requests.begin() + kConnectRequests.size()) == kConnectRequests) {
    requests.erase(requests.begin(), requests.begin() + kConnectRequests.size());
  }
  return requests;
}

inline Lines RunLines(const Lines& action_lines) {
  Lines out = kConnectLines;
  out.insert(out.end(), action_lines.begin(), action_lines.end());
  out.push_back(kClosedLine);
  return out;
}

/// The trace line of a request as velda-sim prints it: at most 48 payload bytes, then "...".
inline std::string RequestTrace(const std::string& opcode, const std::vector<uint8_t>& payload) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = "RX Request " + opcode;
  for (std::size_t i = 0; i < payload.size() && i < 48; ++i) {
    line += ' ';
    line += kDigits[payload[i] >> 4];
    line += kDigits[payload[i] & 0x0F];
  }
  if (payload.size() > 48) line += " ...";
  return line;
}

/// A fresh folder per test, removed afterwards.
class ModuleSimTest : public ::testing::Test {
 protected:
  ModuleSimTest() { std::filesystem::create_directories(dir_); }
  ~ModuleSimTest() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto path = Path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("tarvo-module-sim-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace tarvo::testing
