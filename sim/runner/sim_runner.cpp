#include "sim/runner/sim_runner.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "sim/runner/frame_trace.h"

namespace tarvo::sim {
namespace {

using platform::Millis;

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kFloodBuffer = 64 * 1024;
constexpr std::size_t kDrainReads = 256;  // 1 MiB at most
constexpr Millis kIdleWait{10};
constexpr Millis kBreakPulse{20};

}  // namespace

SimRunner::SimRunner(const SimOptions& options, Scenario scenario, platform::SerialLine& line,
                     bool on_pty)
    : options_(options),
      device_(line),
      on_pty_(on_pty),
      clock_(platform::SystemClock()),
      timers_(clock_),
      module_(std::move(scenario.module), std::move(scenario.devices), DefaultBehaviours(), clock_,
              timers_, *this),
      executor_(module_, *this),
      in_pacer_(options.line_rate, clock_.Now()),
      out_pacer_(options.line_rate, clock_.Now()),
      random_(options.seed) {
  module_.SetObserver(this);
  // The baseline before the first read: a break that comes before the loop starts (a client
  // connecting at once) is counted by that read and must show as a change.
  if (!on_pty_) counters_ = device_.Counters();
  for (const std::string& text : options.faults) {
    if (auto rule = ParseFaultRule(text, nullptr)) module_.context().faults.Add(*rule);
  }
  sink_ = options.sink;
  if (options.flood > 0) {
    flood_.emplace(options.flood, options.flood_size);
    flood_waits_for_host_ = true;
  }
  if (options.noise_bytes > 0) {
    noise_timer_ = timers_.CreateTimer([this] { SendNoise(options_.noise_bytes); });
    noise_timer_->Start(Millis{options.noise_interval_ms}, true);
  }
}

int SimRunner::Run(const std::atomic<bool>& stop) {
  if (!options_.no_stdin) stdin_.Start();
  module_.PowerOn();
  int code = 0;
  while (!quit_ && !stop.load()) {
    timers_.RunDue(clock_.Now());
    RunCommands();
    if (!options_.no_stdin && options_.exit_on_eof && stdin_.ended()) break;
    TopUpFlood();
    if (!WriteSome() || !ReadSome()) {
      code = 1;
      break;
    }
    CheckLineBreaks();
    std::fflush(stdout);
  }
  if (sink_) {
    DrainSink();
    Print(meter_.Report());
  }
  if (flood_ && !flood_waits_for_host_) {
    Print(fmt::format("flood: {} of {} frames sent", flood_->made(), flood_->frames()));
  }
  std::fflush(stdout);
  return code;
}

void SimRunner::RunCommands() {
  if (options_.no_stdin) return;
  for (const std::string& line : stdin_.Take()) {
    for (const std::string& answer : executor_.Run(line)) Print(answer);
  }
}

void SimRunner::Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void SimRunner::OnTrace(const TraceEvent& event) {
  if (!options_.quiet) Print(FormatTrace(event));
}

void SimRunner::Write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  if (!out_.empty() && !out_.back().is_break && out_.back().bytes.size() < kReadChunk) {
    out_.back().bytes.insert(out_.back().bytes.end(), bytes.begin(), bytes.end());
  } else {
    out_.push_back(Outgoing{false, std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
  }
  out_bytes_ += bytes.size();
}

void SimRunner::Break() {
  out_.push_back(Outgoing{true, {}, 0});
}

void SimRunner::SendNoise(uint64_t bytes) {
  std::vector<uint8_t> noise(bytes);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(byte(random_));
  if (!options_.quiet) Print(fmt::format("-- noise: {} bytes", bytes));
  Write(noise);
}

void SimRunner::StartFlood(uint64_t frames, std::size_t payload_size) {
  flood_.emplace(frames, payload_size);
  flood_waits_for_host_ = false;
}

void SimRunner::SetSink(bool on) {
  if (sink_ && !on) Print(meter_.Report());
  if (on && !sink_) meter_ = ByteMeter{};
  sink_ = on;
}

void SimRunner::DrainSink() {
  // A host that finished writing before the stop came expects the count to hold every byte; the
  // last of them may still wait in the line's buffer. Bounded, so a host that keeps sending cannot
  // hold the stop up.
  uint8_t buffer[kReadChunk];
  for (std::size_t reads = 0; reads < kDrainReads; ++reads) {
    const platform::TransferResult result =
        device_.Read(buffer, sizeof buffer, platform::ReadTimeouts{0, 0});
    if (!result.status.ok() || result.bytes == 0) break;
    meter_.Add(result.bytes, clock_.Now());
  }
}

void SimRunner::TopUpFlood() {
  if (!flood_ || flood_waits_for_host_ || out_bytes_ >= kFloodBuffer) return;
  std::vector<uint8_t> chunk;
  flood_->Fill(chunk, kFloodBuffer - out_bytes_);
  for (std::size_t at = 0; at < chunk.size(); at += kReadChunk) {
    Write(std::span<const uint8_t>(chunk).subspan(at, std::min(kReadChunk, chunk.size() - at)));
  }
  if (flood_->done()) {
    Print(fmt::format("flood: {} frames sent", flood_->made()));
    flood_.reset();
  }
}

bool SimRunner::WriteSome() {
  while (!out_.empty()) {
    Outgoing& item = out_.front();
    if (item.is_break) {
      // A pty has no break; the trace line says one was meant.
      if (device_.SetBreak(true) == platform::Support::kDone) {
        std::this_thread::sleep_for(kBreakPulse);
        device_.SetBreak(false);
      }
      out_.pop_front();
      continue;
    }
    const std::size_t allowance = out_pacer_.Allowance(clock_.Now());
    if (allowance == 0) return true;
    const std::size_t n = std::min({item.bytes.size() - item.sent, allowance, kReadChunk});
    const platform::TransferResult result = device_.Write(item.bytes.data() + item.sent, n, 5);
    if (!result.status.ok() && result.status.error != ETIMEDOUT && result.status.error != EAGAIN) {
      std::fprintf(stderr, "velda-sim: %s\n", result.status.message.c_str());
      return false;
    }
    out_pacer_.Consume(result.bytes);
    item.sent += result.bytes;
    out_bytes_ -= result.bytes;
    if (item.sent == item.bytes.size()) out_.pop_front();
    if (result.bytes < n) return true;  // the host is not reading: try again later
  }
  return true;
}

bool SimRunner::ReadSome() {
  const Millis now = clock_.Now();
  Millis wait = out_bytes_ > 0 ? Millis{1} : kIdleWait;
  if (const auto due = timers_.NextDue()) wait = std::clamp(*due - now, Millis{0}, wait);
  const std::size_t allowance = std::min(kReadChunk, in_pacer_.Allowance(now));
  if (allowance == 0) {
    std::this_thread::sleep_for(std::min(wait, in_pacer_.WaitForByte(now)));
    return true;
  }
  uint8_t buffer[kReadChunk];
  const platform::TransferResult result = device_.Read(
      buffer, allowance, platform::ReadTimeouts{1, static_cast<uint32_t>(wait.count())});
  if (!result.status.ok()) {
    std::fprintf(stderr, "velda-sim: %s\n", result.status.message.c_str());
    return false;
  }
  if (result.bytes == 0) return true;
  in_pacer_.Consume(result.bytes);
  const std::span<const uint8_t> bytes(buffer, result.bytes);
  if (sink_) {
    meter_.Add(result.bytes, clock_.Now());
  } else {
    module_.Receive(bytes);
  }
  flood_waits_for_host_ = false;
  return true;
}

void SimRunner::CheckLineBreaks() {
  if (on_pty_) return;
  const auto counters = device_.Counters();
  if (!counters) return;
  if (counters_ && counters->breaks != counters_->breaks) module_.ReceiveBreak();
  counters_ = counters;
}

}  // namespace tarvo::sim
