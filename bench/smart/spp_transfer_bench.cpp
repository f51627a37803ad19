// SPP file transfer through the panel core to the simulator's module on an emulated 921600 bit/s
// line, in emulated time: the panel's 1 ms poll, the module model and a serial line that carries
// one byte per 10 bit times each way, behind a 4096-byte transmit buffer whose writes block while
// it is full (a write that must not wait takes what fits). The remote side is the model's "sink",
// which confirms each SPP_SEND_DATA.
//
// Printed: the utilisation of the line against the best each mode allows, and the longest
// emulated time between two poll cycles.
//   command mode, packet size 330: 330 data bytes per 340-byte frame plus its 9-byte confirm;
//   transparent mode, packet size 5000: the line itself.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/fakes/fake_user_dialogs.h"
#include "platform/timer_queue.h"
#include "sim/model/link_ops.h"
#include "sim/model/module.h"
#include "sim/remotes/behaviour_registry.h"
#include "sim/remotes/sink_behaviour.h"
#include "sim/scenario/scenario.h"
#include "smart/module/command_builders.h"
#include "smart/module/panel_app.h"
#include "smart/ui/spp_file_transfers.h"

namespace {

using namespace tarvo;

constexpr double kBitsPerSecond = 921600.0;
constexpr double kByteMicros = 10.0 * 1e6 / kBitsPerSecond;
constexpr double kTransmitBuffer = 4096;

class EmulatedClock final : public platform::Clock {
 public:
  platform::Millis Now() const override {
    return platform::Millis{static_cast<int64_t>(now_us / 1000.0)};
  }
  void Sleep(platform::Millis duration) override {
    now_us += static_cast<double>(duration.count()) * 1000.0;
  }
  double now_us = 0;
};

struct Segment {
  double arrival_us;  // of its last byte
  std::vector<uint8_t> bytes;
};

// Both directions of the line. The panel's end is a SerialLine; the module's end feeds the model.
class EmulatedLine final : public platform::SerialLine, public sim::ModuleOutput {
 public:
  explicit EmulatedLine(EmulatedClock& clock) : clock_(clock) {}
  void Attach(sim::Module& module) { module_ = &module; }

  // --- the panel's end ---
  bool IsOpen() const override { return true; }
  const std::string& Path() const override { return name_; }
  platform::SerialStatus Configure(const platform::LineSettings&) override { return {}; }
  void Close() override {}
  platform::TransferResult Read(uint8_t* buffer, std::size_t count,
                                const platform::ReadTimeouts&) override {
    std::size_t got = 0;
    while (got < count && !to_host_.empty() && to_host_.front().arrival_us <= clock_.now_us) {
      auto& seg = to_host_.front().bytes;
      const std::size_t n = std::min(count - got, seg.size() - host_at_);
      std::copy_n(seg.data() + host_at_, n, buffer + got);
      got += n;
      host_at_ += n;
      if (host_at_ == seg.size()) {
        to_host_.pop_front();
        host_at_ = 0;
      }
    }
    return {got, {}};
  }
  platform::TransferResult Write(const uint8_t* bytes, std::size_t count,
                                 uint32_t total_ms) override {
    if (total_ms == 0) {
      // A write that must not wait takes what fits into the transmit buffer now.
      const double queued = std::max(0.0, (tx_free_us_ - clock_.now_us) / kByteMicros);
      const double room = kTransmitBuffer - queued;
      count = std::min(count, room > 0 ? static_cast<std::size_t>(room) : std::size_t{0});
      if (count == 0) return {0, {}};
    }
    // The line keeps sending while a write blocks: the write returns once what is left of it
    // fits into the transmit buffer.
    tx_free_us_ = std::max(tx_free_us_, clock_.now_us) + static_cast<double>(count) * kByteMicros;
    clock_.now_us = std::max(clock_.now_us, tx_free_us_ - kTransmitBuffer * kByteMicros);
    to_module_.push_back({tx_free_us_, std::vector<uint8_t>(bytes, bytes + count)});
    return {count, {}};
  }
  platform::Support SetDtr(bool) override { return platform::Support::kDone; }
  platform::Support SetRts(bool) override { return platform::Support::kDone; }
  platform::Support SetBreak(bool on) override {
    if (on && module_) module_->ReceiveBreak();
    return platform::Support::kDone;
  }
  std::optional<std::size_t> BytesWaiting() override {
    std::size_t n = 0;
    for (const auto& seg : to_host_) {
      if (seg.arrival_us > clock_.now_us) break;
      n += seg.bytes.size();
    }
    return n - host_at_;
  }
  void Purge(bool, bool) override {}
  std::optional<platform::LineCounters> Counters() override { return platform::LineCounters{}; }

  // --- the module's end ---
  void Write(std::span<const uint8_t> bytes) override {
    rx_free_us_ =
        std::max(rx_free_us_, module_time_us_) + static_cast<double>(bytes.size()) * kByteMicros;
    to_host_.push_back({rx_free_us_, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  void Break() override {}

  /// Hands the module every segment that has fully arrived by now, each at its own time.
  void Deliver() {
    while (!to_module_.empty() && to_module_.front().arrival_us <= clock_.now_us) {
      const Segment seg = std::move(to_module_.front());
      to_module_.pop_front();
      module_time_us_ = seg.arrival_us;
      module_->Receive(seg.bytes);
    }
    module_time_us_ = clock_.now_us;
  }
  std::optional<double> NextArrival() const {
    if (to_module_.empty()) return std::nullopt;
    return to_module_.front().arrival_us;
  }

 private:
  EmulatedClock& clock_;
  sim::Module* module_ = nullptr;
  std::string name_ = "emulated 921600";
  std::deque<Segment> to_module_;
  std::deque<Segment> to_host_;
  std::size_t host_at_ = 0;
  double tx_free_us_ = 0;
  double rx_free_us_ = 0;
  double module_time_us_ = 0;
};

class NoWindows final : public smart::TransferWindowHost {
 public:
  void Show(smart::SendFileWindow&) override {}
  void Show(smart::ReceiveFileWindow&) override {}
};

struct Result {
  double data_bytes_per_second = 0;
  double longest_poll_gap_ms = 0;
  bool intact = false;
};

class Bench {
 public:
  Bench() : timers_(clock_), line_(clock_), app_(clock_, timers_, dialogs_) {}

  /// Connects, opens port 1's link to the remote device with `behaviour` and, when asked,
  /// enters transparent mode.
  void Open(const std::string& behaviour, bool transparent) {
    sim::Scenario scenario = sim::ParseScenario(
        R"({ "module": { "name": "Bench", "address": "00:11:22:33:44:55", "firmware": "0212" },
             "devices": [ { "address": "00:1A:7D:DA:71:13", "name": "Remote",
               "services": [ { "uuid": "0x1101", "channel": 1, "behaviour": )" +
            behaviour + R"( } ] } ] })",
        "bench");
    module_ = std::make_unique<sim::Module>(std::move(scenario.module), std::move(scenario.devices),
                                            sim::DefaultBehaviours(), clock_, timers_, line_);
    line_.Attach(*module_);
    module_->PowerOn();
    app_.Connect({}, std::shared_ptr<platform::SerialLine>(&line_, [](platform::SerialLine*) {}));
    RunUntil([&] { return app_.CurrentOperation == 43; }, 20000);
    app_.CurrentOperation = 0;
    sim::StartOutgoingLink(module_->context(), 1,
                           proto::BdAddress{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00}, 1);
    // The link is opened from the module's side, so the panel's connect chain (whose end is
    // SPP link state 5) is not run: its state is set as that chain would leave it.
    RunUntil([&] { return app_.port_open[1]; }, 5000);
    app_.spp_state = 5;
    if (transparent) {
      smart::SendTransparentMode(app_, 1);
      RunUntil([&] { return app_.TransparentMode; }, 1000);
    }
  }

  Result Receive(bool transparent, std::size_t chunk, std::size_t total) {
    // The remote device starts a second after the link opened, once the window is open.
    Open(fmt::format(R"({{ "type": "source", "pattern": {}, "chunk": {}, "interval_ms": 0,
                           "start_ms": 1000 }})",
                     total, chunk),
         transparent);
    const std::string path = TempPath("in");
    NoWindows host;
    smart::SppFileTransfers transfers(app_, host);
    dialogs_.QueueFileName(path);
    transfers.SaveFile();
    smart::ReceiveFileWindow* window = transfers.receive_window();
    Result result;
    if (window == nullptr) {
      std::fprintf(stderr, "no receive window\n");
      return result;
    }
    RunUntil([&] { return window->transfer().done >= total; }, 600000);
    const double first_us = static_cast<double>(window->transfer().start.count()) * 1000.0;
    result.data_bytes_per_second =
        static_cast<double>(window->transfer().done) / ((clock_.now_us - first_us) / 1e6);
    result.longest_poll_gap_ms = longest_gap_us_ / 1000.0;
    window->StopClicked();
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    result.intact = got.size() == total;
    for (std::size_t i = 0; result.intact && i < total; ++i) {
      result.intact = got[i] == static_cast<uint8_t>(i);
    }
    std::filesystem::remove(path);
    return result;
  }

  Result Send(bool transparent, int64_t packet_size, std::size_t file_size) {
    Open(R"({ "type": "sink", "keep": 0 })", transparent);
    std::vector<uint8_t> data(file_size);
    std::mt19937 random(7);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    const std::string path = TempPath("out");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));

    NoWindows host;
    smart::SppFileTransfers transfers(app_, host);
    dialogs_.QueueFileName(path);
    transfers.SendFile();
    smart::SendFileWindow* window = transfers.send_window();
    Result result;
    if (window == nullptr) return result;
    window->packet_size = packet_size;
    dialogs_.QueueAnswer(platform::Answer::kYes);
    const uint64_t before = Received();
    const double start_us = clock_.now_us;
    window->StartClicked();
    RunUntil([&] { return Received() - before >= file_size; }, 600000);
    const double seconds = (clock_.now_us - start_us) / 1e6;
    result.data_bytes_per_second = static_cast<double>(Received() - before) / seconds;
    result.longest_poll_gap_ms = longest_gap_us_ / 1000.0;
    result.intact = Received() - before == file_size;
    window->CancelClicked();
    std::filesystem::remove(path);
    return result;
  }

 private:
  static std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            fmt::format("tvsmart-bench-{}-{}.bin", ::getpid(), name))
        .string();
  }

  uint64_t Received() {
    const sim::SppLink* link = module_->context().links.Find(1);
    const auto* sink =
        link ? dynamic_cast<const sim::SinkBehaviour*>(link->behaviour.get()) : nullptr;
    return sink ? sink->received() : 0;
  }

  template <typename Done>
  void RunUntil(Done done, int max_ms) {
    const double limit = clock_.now_us + max_ms * 1000.0;
    while (!done() && clock_.now_us < limit) {
      double next = clock_.now_us + 1000.0;
      if (const auto due = timers_.NextDue()) {
        next = std::min(next, std::max(clock_.now_us, static_cast<double>(due->count()) * 1000.0));
      }
      if (const auto arrival = line_.NextArrival()) next = std::min(next, *arrival);
      clock_.now_us = std::max(clock_.now_us, next);
      line_.Deliver();
      const double before = clock_.now_us;
      if (timers_.RunDue(clock_.Now()) > 0 && app_.PollTimerRunning()) {
        if (last_poll_us_ > 0) longest_gap_us_ = std::max(longest_gap_us_, before - last_poll_us_);
        last_poll_us_ = before;
      }
    }
  }

  EmulatedClock clock_;
  platform::TimerQueue timers_;
  EmulatedLine line_;
  platform::FakeUserDialogs dialogs_;
  smart::PanelApp app_;
  std::unique_ptr<sim::Module> module_;
  double last_poll_us_ = 0;
  double longest_gap_us_ = 0;
};

void Print(const char* mode, const Result& r, double best) {
  std::printf("%-40s %12.0f %12.0f %8.3f %14.2f %7s\n", mode, r.data_bytes_per_second, best,
              r.data_bytes_per_second / best, r.longest_poll_gap_ms, r.intact ? "yes" : "NO");
}

}  // namespace

int main() {
  const double line_bytes = kBitsPerSecond / 10.0;
  // Sending: 330 data bytes per 340-byte frame and its 9-byte confirm; receiving: per 340-byte
  // SPP_INCOMING_DATA frame.
  const double send_best = line_bytes * 330.0 / (340.0 + 9.0);
  const double receive_best = line_bytes * 330.0 / 340.0;
  const Result send_command = Bench().Send(false, 330, 1 << 20);
  const Result send_transparent = Bench().Send(true, 5000, 4 << 20);
  const Result receive_command = Bench().Receive(false, 330, 1 << 20);
  const Result receive_transparent = Bench().Receive(true, 5000, 4 << 20);
  std::printf("SPP file transfer at %.0f bit/s (emulated time)\n", kBitsPerSecond);
  std::printf("%-40s %12s %12s %8s %14s %7s\n", "direction and mode", "data B/s", "best B/s",
              "ratio", "longest gap ms", "intact");
  Print("send, command, packet size 330", send_command, send_best);
  Print("send, transparent, packet size 5000", send_transparent, line_bytes);
  Print("receive, command, 330-byte packets", receive_command, receive_best);
  Print("receive, transparent, 5000-byte runs", receive_transparent, line_bytes);
  std::printf("targets: command >= 0.90, transparent >= 0.95\n");
  const bool intact = send_command.intact && send_transparent.intact && receive_command.intact &&
                      receive_transparent.intact;
  return intact ? 0 : 1;
}
