// The workbench tools against the line, as `tarvo send-file` and `tarvo eeprom` run them:
//   1. a file sent to velda-sim in raw sink mode emulating a 921600 bit/s UART: line utilisation,
//      the file's bytes over the time the line needs for them (target: at least 0.98);
//   2. the same file sent unpaced into a pty pair, side by side with `cat` writing it into a pty
//      pair: both rates and their ratio;
//   3. a full EEPROM read from velda-sim at 115200 bit/s against the line time of its 35 requests
//      and confirms.
// Usage: bench_tools [--size BYTES] [--skip-paced]   (default 16 MiB)
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty_pair.h"
#include "tests/cli/velda_sim_process.h"
#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvo::testing::RunProgram;
using tarvo::testing::VeldaSim;

constexpr double kBitsPerByte = 10.0;  // start bit, 8 data bits, stop bit

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string MakeFile(const std::filesystem::path& dir, std::size_t size) {
  std::vector<char> bytes(size);
  std::mt19937 rng(42);
  for (auto& b : bytes) b = static_cast<char>(rng());
  const auto path = (dir / "payload.bin").string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  return path;
}

int TimeoutMs(std::size_t size, double bytes_per_second) {
  return static_cast<int>(size / bytes_per_second * 1500.0) + 60000;
}

// 1. Paced: the simulator takes bytes no faster than the line would.
void PacedRun(const std::string& file, std::size_t size) {
  constexpr double kBits = 921600.0;
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet", "--sink", "--line-rate", "921600"});
  if (sim.device().empty()) {
    std::printf("velda-sim did not start\n");
    return;
  }
  const auto start = Clock::now();
  const auto result =
      RunProgram({TARVO_BINARY, "send-file", "--port", sim.device(), "--speed", "921600", file}, "",
                 TimeoutMs(size, kBits / kBitsPerByte));
  const double host_seconds = Seconds(Clock::now() - start);
  // tarvo ends when its last chunk is written into the pty; the simulator takes what the pty still
  // holds at line speed, well within two seconds.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string report = sim.Stop();
  const double line_seconds = static_cast<double>(size) * kBitsPerByte / kBits;
  std::printf("paced: velda-sim in raw sink mode at 921600 bit/s (%zu bytes, line time %.2f s)\n",
              size, line_seconds);
  std::printf("  tarvo send-file: exit %d, %.2f s with process start, %s", result.exit_code,
              host_seconds, result.out.c_str());
  std::smatch m;
  if (std::regex_search(report, m, std::regex("sink: ([0-9]+) bytes in ([0-9.]+) s"))) {
    const double bytes = std::stod(m[1]);
    const double sim_seconds = std::stod(m[2]);
    std::printf("  velda-sim took %.0f of %zu bytes in %.3f s, first to last byte\n", bytes, size,
                sim_seconds);
    std::printf("  line utilisation (file bytes over line time): %.4f   target: at least 0.98\n\n",
                bytes * kBitsPerByte / kBits / sim_seconds);
  } else {
    std::printf("  velda-sim printed no sink report\n\n");
  }
}

// Reads the master side of a pty pair until `size` bytes arrived; returns when they did.
class PtyDrain {
 public:
  explicit PtyDrain(std::size_t size) : size_(size), pair_(tarvo::platform::PtyPair::Create()) {
    if (pair_) thread_ = std::thread([this] { Run(); });
  }
  ~PtyDrain() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return pair_.has_value(); }
  const std::string& path() const { return pair_->slave_path(); }
  void Wait(std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (received_ < size_ && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::size_t received() const { return received_; }

 private:
  void Run() {
    std::vector<char> buffer(1 << 16);
    while (!stop_ && received_ < size_) {
      pollfd fd{pair_->master_fd(), POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) continue;
      const ssize_t n = ::read(pair_->master_fd(), buffer.data(), buffer.size());
      if (n > 0) received_ += static_cast<std::size_t>(n);
    }
  }
  std::size_t size_;
  std::optional<tarvo::platform::PtyPair> pair_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
  std::thread thread_;
};

// Runs `argv` (with {pty} replaced by the pty path) into a drained pty pair; bytes per second.
double UnpacedRate(std::vector<std::string> argv, std::size_t size, const char* name) {
  PtyDrain drain(size);
  if (!drain.ok()) return 0;
  for (auto& a : argv) {
    if (const auto at = a.find("{pty}"); at != std::string::npos) a.replace(at, 5, drain.path());
  }
  const auto start = Clock::now();
  const auto result = RunProgram(argv, "", TimeoutMs(size, 100000.0));
  drain.Wait(std::chrono::seconds(30));
  const double seconds = Seconds(Clock::now() - start);
  const double rate = static_cast<double>(drain.received()) / seconds;
  std::printf("  %-16s exit %d, %zu bytes in %.3f s: %.1f MB/s (%.0f x a 921600 bit/s line)\n",
              name, result.exit_code, drain.received(), seconds, rate / 1e6,
              rate / (921600.0 / kBitsPerByte));
  return drain.received() == size ? rate : 0;
}

// 2. Unpaced, beside cat.
void UnpacedRuns(const std::string& file, std::size_t size) {
  std::printf("unpaced into a pty pair (%zu bytes)\n", size);
  const double sender =
      UnpacedRate({TARVO_BINARY, "send-file", "--port", "{pty}", file}, size, "tarvo send-file");
  const double cat = UnpacedRate({"/bin/sh", "-c", "exec cat '" + file + "' > {pty}"}, size, "cat");
  if (sender > 0 && cat > 0) std::printf("  ratio tarvo send-file / cat: %.3f\n\n", sender / cat);
}

// 3. A full EEPROM read at 115200 bit/s.
void EepromRun() {
  constexpr double kBits = 115200.0;
  // 35 requests of 10 bytes; 34 confirms of 7 + 4 + 240 bytes and one of 7 + 4 + 32.
  const double line_bytes = 35 * 10 + 34 * (7 + 4 + 240) + (7 + 4 + 32);
  const double line_seconds = line_bytes * kBitsPerByte / kBits;
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet", "--line-rate", "115200"});
  if (sim.device().empty()) return;
  const auto start = Clock::now();
  const auto result =
      RunProgram({TARVO_BINARY, "eeprom", "--port", sim.device(), "--speed", "115200"});
  const double seconds = Seconds(Clock::now() - start);
  std::printf("EEPROM read at 115200 bit/s\n");
  std::printf(
      "  tarvo eeprom: exit %d, %zu lines, %.3f s (process start included)\n", result.exit_code,
      static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')), seconds);
  std::printf("  line time of its %.0f bytes: %.3f s; read time / line time: %.3f\n", line_bytes,
              line_seconds, seconds / line_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size = std::size_t{16} << 20;
  bool paced = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      size = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--skip-paced") {
      paced = false;
    } else {
      std::fprintf(stderr, "usage: %s [--size BYTES] [--skip-paced]\n", argv[0]);
      return 2;
    }
  }
  const auto dir =
      std::filesystem::temp_directory_path() / ("tarvo-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = MakeFile(dir, size);
  if (paced) PacedRun(file, size);
  UnpacedRuns(file, size);
  EepromRun();
  std::filesystem::remove_all(dir);
  return 0;
}
