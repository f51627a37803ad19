#pragma once
// Rfc2217ServedLine: the serial side of an Rfc2217Server as a SerialLine, so a program that
// plays the device at the far end of a line (velda-sim) serves network clients with the code it
// runs on a pty.
//
// What the client sends is read here, breaks in order with the bytes: a read ends before a break,
// and a read that starts at one takes it, counts it in Counters().breaks and returns no bytes. So
// a reader that compares the counters after every read sees the break between the bytes sent
// before and after it. What is written here goes to the client; SetBreak(true) reaches it as a
// NOTIFY-LINESTATE break after every byte written before. With no client connected, writes are
// kept (up to kHeldOutput bytes, then refused as a full line refuses them) for the next client, as
// a pty keeps them for the next program that opens it.
//
// Threads: one reader and one writer thread; Close and Counters from any. Writes block while the
// client does not read (its data wait meanwhile), as a line held back by flow control.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rfc2217_server.h"
#include "platform/serial_line.h"

namespace tarvo::platform {

class Rfc2217ServedLine final : public SerialLine, private Rfc2217Port {
 public:
  /// Output kept while no client is connected.
  static constexpr std::size_t kHeldOutput = 64 * 1024;
  /// Input from the client not read yet; beyond it the server stops reading the socket, so TCP
  /// holds the client back.
  static constexpr std::size_t kMaxInput = 1u << 20;

  Rfc2217ServedLine();
  ~Rfc2217ServedLine() override;
  Rfc2217ServedLine(const Rfc2217ServedLine&) = delete;
  Rfc2217ServedLine& operator=(const Rfc2217ServedLine&) = delete;

  /// Listens on `address` and `port` (0: a free one); the line is open from here to Close.
  SerialStatus Start(uint16_t port = 0, const std::string& address = "127.0.0.1");
  /// The name a client opens: "rfc2217://ADDRESS:PORT".
  const std::string& Url() const { return url_; }
  /// The line settings the client last set.
  LineSettings ClientSettings() const { return server_.Settings(); }
  Rfc2217Server& server() { return server_; }

  bool IsOpen() const override;
  const std::string& Path() const override { return url_; }
  /// The serial side has no line of its own: the client's settings are the line's.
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

 private:
  // Rfc2217Port, on the server's thread.
  void OnClientData(std::span<const uint8_t> bytes) override;
  void OnBreak(bool on) override;
  void OnPurge(bool receive, bool transmit) override;

  /// Sends the output kept for want of a client, once one is there. Writer thread.
  bool SendHeld();
  /// Bytes before the next break; the mutex is held.
  std::size_t BytesBeforeBreak() const;
  void DropInput();

  Rfc2217Server server_;
  std::string url_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<uint8_t> input_;  // from input_head_ on: received and not read
  std::size_t input_head_ = 0;
  uint64_t input_total_ = 0;       // bytes ever received, the position of the next one
  uint64_t read_total_ = 0;        // bytes ever read or dropped
  std::deque<uint64_t> break_at_;  // stream positions of received breaks not taken yet
  std::size_t wake_at_ = 0;        // bytes a blocked read waits for; 0: no read waits
  LineCounters counters_;

  std::mutex held_mutex_;
  std::vector<uint8_t> held_;  // output waiting for a client
};

}  // namespace tarvo::platform
