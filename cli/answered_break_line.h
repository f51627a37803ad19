#pragma once
// AnsweredBreakLine: a serial line that reports the module's answering break where the line itself
// cannot carry breaks (a pty). The module answers the host's break in transparent mode with a break
// of its own, which is what makes the panel leave its raw mode; over a pty neither break travels,
// so the panel would take every frame after transparent mode for raw data. When the host's break
// goes nowhere, this line counts the break the module sends back, and the panel reads it on its
// next query. Lines that count breaks themselves (real devices) pass through unchanged.
//
// The simulator leaves transparent mode on the request frame that follows the panel's pause before
// every request in transparent mode (its implicit break), so both ends agree again by the time the
// module's answer arrives.

#include <memory>

#include "platform/serial_line.h"

namespace tarvo::cli {

class AnsweredBreakLine final : public platform::SerialLine {
 public:
  explicit AnsweredBreakLine(std::shared_ptr<platform::SerialLine> line) : line_(std::move(line)) {}

  bool IsOpen() const override { return line_->IsOpen(); }
  const std::string& Path() const override { return line_->Path(); }
  platform::SerialStatus Configure(const platform::LineSettings& settings) override {
    return line_->Configure(settings);
  }
  void Close() override { line_->Close(); }
  platform::TransferResult Read(uint8_t* buffer, std::size_t count,
                                const platform::ReadTimeouts& timeouts) override {
    return line_->Read(buffer, count, timeouts);
  }
  platform::TransferResult Write(const uint8_t* bytes, std::size_t count,
                                 uint32_t total_ms = platform::kNoDeadline) override {
    return line_->Write(bytes, count, total_ms);
  }
  platform::Support SetDtr(bool on) override { return line_->SetDtr(on); }
  platform::Support SetRts(bool on) override { return line_->SetRts(on); }
  /// A break the line cannot carry counts as answered (see above); the result stays the line's.
  platform::Support SetBreak(bool on) override;
  std::optional<std::size_t> BytesWaiting() override { return line_->BytesWaiting(); }
  void Purge(bool input, bool output) override { line_->Purge(input, output); }
  /// The line's own counters, or the answered breaks when it keeps none.
  std::optional<platform::LineCounters> Counters() override;
  /// The answered breaks are counted during the caller's own SetBreak, so they never need a wake.
  int ReadinessHandle() const override { return line_->ReadinessHandle(); }

 private:
  std::shared_ptr<platform::SerialLine> line_;
  platform::LineCounters answered_{};
};

}  // namespace tarvo::cli
