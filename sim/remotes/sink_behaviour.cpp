#include "sim/remotes/sink_behaviour.h"

#include <algorithm>

#include <fmt/format.h>

#include "sim/remotes/behaviour_params.h"

namespace tarvo::sim {

SinkBehaviour::~SinkBehaviour() {
  OnClosed();
}

void SinkBehaviour::OnOpened(RemoteLink& link) {
  (void)link;
  if (!options_.file.empty() && file_ == nullptr) file_ = std::fopen(options_.file.c_str(), "wb");
}

uint8_t SinkBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  if (!link.transparent()) {
    ++packets_;
    if (options_.busy_every != 0 && packets_ % options_.busy_every == 0) {
      ++refused_;
      return options_.busy_status;
    }
  }
  received_ += bytes.size();
  const std::size_t room = options_.keep - std::min(options_.keep, kept_.size());
  kept_.insert(kept_.end(), bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
  if (file_ != nullptr) std::fwrite(bytes.data(), 1, bytes.size(), file_);
  return 0;
}

void SinkBehaviour::OnClosed() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::string SinkBehaviour::OnCommand(RemoteLink& link, const std::vector<std::string>& words) {
  (void)link;
  if (words.size() != 2 || words[0] != "record") return "a sink takes: record FILE";
  std::FILE* file = std::fopen(words[1].c_str(), "wb");
  if (file == nullptr) return "cannot write " + words[1];
  OnClosed();
  file_ = file;
  options_.file = words[1];
  return "";
}

std::string SinkBehaviour::Describe() const {
  return fmt::format("sink, {} bytes in {} packets, {} refused", received_, packets_, refused_);
}

std::unique_ptr<RemoteBehaviour> MakeSinkBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(config, {"file", "busy_every", "busy_status", "keep"});
  SinkOptions options;
  options.file = params.String("file").value_or("");
  options.busy_every = static_cast<uint32_t>(params.Unsigned("busy_every", 0, 1000000).value_or(0));
  options.busy_status = static_cast<uint8_t>(params.Unsigned("busy_status", 1, 255).value_or(0x1E));
  options.keep = static_cast<std::size_t>(params.Unsigned("keep", 0, 1u << 30).value_or(65536));
  return std::make_unique<SinkBehaviour>(std::move(options));
}

}  // namespace tarvo::sim
