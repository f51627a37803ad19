#pragma once
// File sink: a remote serial port that keeps and counts what it gets, for file transfers and
// throughput runs. Parameters:
//   "file"        path to write the received bytes to (created or emptied when the link opens)
//   The command "record FILE" starts writing to another file from then on (in command and in
//   transparent mode alike).
//   "busy_every"  every n-th SPP_SEND_DATA is refused with "busy_status" and its data dropped (0:
//   never) "busy_status" the status for those (0x1E, "data not sent") "keep"        how many
//   received bytes to keep in memory (65536)

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

struct SinkOptions {
  std::string file;
  uint32_t busy_every = 0;
  uint8_t busy_status = 0x1E;
  std::size_t keep = 65536;
};

class SinkBehaviour final : public RemoteBehaviour {
 public:
  explicit SinkBehaviour(SinkOptions options) : options_(std::move(options)) {}
  ~SinkBehaviour() override;
  void OnOpened(RemoteLink& link) override;
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  void OnClosed() override;
  std::string OnCommand(RemoteLink& link, const std::vector<std::string>& words) override;
  std::string Describe() const override;

  const std::vector<uint8_t>& kept() const { return kept_; }
  uint64_t received() const { return received_; }

 private:
  SinkOptions options_;
  std::FILE* file_ = nullptr;
  std::vector<uint8_t> kept_;
  uint64_t received_ = 0;
  uint64_t packets_ = 0;
  uint64_t refused_ = 0;
};

std::unique_ptr<RemoteBehaviour> MakeSinkBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
