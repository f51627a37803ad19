#pragma once
// MemoryLine: an in-memory serial cable with two ends, each a SerialLine. Unlike a pty it carries
// breaks, in order with the bytes, and the modem lines. Single-threaded: for tests and for running
// a program's core against the simulator in one process.
//
// A break is seen by the receiving end when its reads reach it: BytesWaiting() then counts it in
// Counters().breaks and reports the bytes up to the next break only, so what was sent before a
// break is always read before the break is seen.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/serial_line.h"

namespace tarvo::platform {

class MemoryLine {
 public:
  class End final : public SerialLine {
   public:
    End(MemoryLine& line, std::string name) : line_(line), name_(std::move(name)) {}

    bool IsOpen() const override { return open_; }
    const std::string& Path() const override { return name_; }
    SerialStatus Configure(const LineSettings& settings) override;
    void Close() override;
    TransferResult Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts) override;
    TransferResult Write(const uint8_t* bytes, std::size_t count,
                         uint32_t total_ms = kNoDeadline) override;
    Support SetDtr(bool on) override;
    Support SetRts(bool on) override;
    Support SetBreak(bool on) override;
    std::optional<std::size_t> BytesWaiting() override;
    void Purge(bool input, bool output) override;
    std::optional<LineCounters> Counters() override;

    /// Opens the end again after Close (a closed end refuses every transfer).
    void Reopen() { open_ = true; }

    // What a test looks at or scripts.
    const LineSettings& settings() const { return settings_; }
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    bool break_on() const { return break_on_; }
    /// Every Write call's bytes as taken, in order (a test sees how a packet was split).
    const std::vector<std::vector<uint8_t>>& writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }
    /// Takes at most `bytes` more bytes over all later writes (nullopt: no limit); a write past it
    /// moves what fits and reports a short count, as a line that runs out of time does.
    void LimitWrites(std::optional<std::size_t> bytes) { write_budget_ = bytes; }
    /// Later writes fail with this errno (0: they work again).
    void FailWrites(int error) { write_error_ = error; }
    /// Called after bytes or a break arrived at this end.
    void OnArrival(std::function<void()> callback) { on_arrival_ = std::move(callback); }
    /// Bytes and breaks queued towards this end, breaks as -1.
    std::size_t Queued() const { return inbound_.size(); }

   private:
    friend class MemoryLine;
    void Arrive(std::span<const uint8_t> bytes);
    void ArriveBreak();
    End& Peer();

    MemoryLine& line_;
    std::string name_;
    bool open_ = true;
    LineSettings settings_;
    bool dtr_ = true;
    bool rts_ = true;
    bool break_on_ = false;
    std::deque<int16_t> inbound_;  // bytes, and -1 for a break
    LineCounters counters_;
    std::vector<std::vector<uint8_t>> writes_;
    std::optional<std::size_t> write_budget_;
    int write_error_ = 0;
    std::function<void()> on_arrival_;
  };

  explicit MemoryLine(std::string host_name = "memory:host",
                      std::string module_name = "memory:module")
      : host_(*this, std::move(host_name)), module_(*this, std::move(module_name)) {}
  MemoryLine(const MemoryLine&) = delete;
  MemoryLine& operator=(const MemoryLine&) = delete;

  End& host() { return host_; }
  End& module() { return module_; }

 private:
  End host_;
  End module_;
};

}  // namespace tarvo::platform
