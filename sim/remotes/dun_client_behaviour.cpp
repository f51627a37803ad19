#include "sim/remotes/dun_client_behaviour.h"

#include <algorithm>

#include <fmt/format.h>

#include "sim/remotes/at_lines.h"
#include "sim/remotes/behaviour_params.h"
#include "sim/remotes/payload_source.h"

namespace tarvo::sim {
namespace {

constexpr std::string_view kConnect = "CONNECT";

}  // namespace

DunClientBehaviour::~DunClientBehaviour() {
  OnClosed();
}

void DunClientBehaviour::OnOpened(RemoteLink& link) {
  if (!options_.file.empty() && file_ == nullptr) file_ = std::fopen(options_.file.c_str(), "wb");
  link.After(options_.dial_delay, [this, &link] { Dial(link); });
}

void DunClientBehaviour::Dial(RemoteLink& link) {
  ++dials_;
  link.SendToHost(AsBytes(options_.dial + "\r"));
}

uint8_t DunClientBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  received_ += bytes.size();
  if (file_ != nullptr) std::fwrite(bytes.data(), 1, bytes.size(), file_);
  if (connected_) return 0;
  recent_.append(bytes.begin(), bytes.end());
  if (recent_.find(kConnect) != std::string::npos) {
    connected_ = true;
    recent_.clear();
    link.After(options_.interval, [this, &link] { SendNext(link); });
  } else if (recent_.size() > kConnect.size()) {
    recent_.erase(0, recent_.size() - kConnect.size());
  }
  return 0;
}

void DunClientBehaviour::SendNext(RemoteLink& link) {
  const std::size_t n = std::min(options_.chunk, options_.data.size() - sent_);
  if (n > 0) {
    link.SendToHost(std::span<const uint8_t>(options_.data).subspan(sent_, n));
    sent_ += n;
  }
  if (sent_ < options_.data.size()) {
    link.After(options_.interval, [this, &link] { SendNext(link); });
  } else if (options_.release) {
    link.After(options_.interval, [&link] { link.Release(); });
  }
}

void DunClientBehaviour::OnClosed() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::string DunClientBehaviour::OnCommand(RemoteLink& link, const std::vector<std::string>& words) {
  if (words.size() == 1 && words[0] == "dial") {
    Dial(link);
    return "";
  }
  if (words.size() >= 2 && words[0] == "send") {
    std::string text;
    for (std::size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
    text += "\r";
    link.SendToHost(AsBytes(text));
    return "";
  }
  return "a dial-up client takes: dial | send TEXT";
}

std::string DunClientBehaviour::Describe() const {
  return fmt::format("dial-up client, {} dials, {}, {} of {} bytes sent, {} received", dials_,
                     connected_ ? "connected" : "not connected", sent_, options_.data.size(),
                     received_);
}

std::unique_ptr<RemoteBehaviour> MakeDunClientBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(
      config, {"dial", "dial_ms", "text", "pattern", "chunk", "interval_ms", "file", "release"});
  DunClientOptions options;
  options.dial = params.String("dial").value_or("ATD*99#");
  options.dial_delay =
      platform::Millis{static_cast<int64_t>(params.Unsigned("dial_ms", 0, 600000).value_or(1000))};
  options.data = ReadPayloadSource(params, nullptr, /*required=*/false);
  options.chunk = static_cast<std::size_t>(params.Unsigned("chunk", 1, 65536).value_or(330));
  options.interval = platform::Millis{
      static_cast<int64_t>(params.Unsigned("interval_ms", 0, 600000).value_or(20))};
  options.file = params.String("file").value_or("");
  options.release = params.Bool("release").value_or(false);
  return std::make_unique<DunClientBehaviour>(std::move(options));
}

}  // namespace tarvo::sim
