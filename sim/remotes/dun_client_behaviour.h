#pragma once
// Dial-up client: a remote computer on the control panel's dial-up gateway service (local port 2).
// It waits for the panel to bring its modem up, dials, waits for CONNECT (from the modem, passed
// through by the panel), then sends its data and keeps what comes back. Parameters:
//   "dial"        the dial command, sent with a carriage return ("ATD*99#")
//   "dial_ms"     wait after the link opened before dialling (1000)
//   "text" or "pattern"  what to send once connected (a text, or that many bytes 00 01 02 ...)
//   "chunk", "interval_ms"  packet size and pause of that sending (330, 20)
//   "file"        write everything received to this file
//   "release"     close the link once everything is sent (false)
// Commands: "dial" (dial again), "send TEXT..." (send a text now).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

struct DunClientOptions {
  std::string dial = "ATD*99#";
  platform::Millis dial_delay{1000};
  std::vector<uint8_t> data;
  std::size_t chunk = 330;
  platform::Millis interval{20};
  std::string file;
  bool release = false;
};

class DunClientBehaviour final : public RemoteBehaviour {
 public:
  explicit DunClientBehaviour(DunClientOptions options) : options_(std::move(options)) {}
  ~DunClientBehaviour() override;
  void OnOpened(RemoteLink& link) override;
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  void OnClosed() override;
  std::string OnCommand(RemoteLink& link, const std::vector<std::string>& words) override;
  std::string Describe() const override;

 private:
  void Dial(RemoteLink& link);
  void SendNext(RemoteLink& link);

  DunClientOptions options_;
  std::FILE* file_ = nullptr;
  std::string recent_;  // the last bytes received, to spot CONNECT across packets
  bool connected_ = false;
  unsigned dials_ = 0;
  uint64_t received_ = 0;
  std::size_t sent_ = 0;
};

std::unique_ptr<RemoteBehaviour> MakeDunClientBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
