// tarvo module at: one ParseAtLine over a receive buffer holding the given bytes, as JSON.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli/module_command.h"
#include "proto/hex_text.h"
#include "smart/module/at_line_parser.h"
#include "vezazodir/main/latin1_text.h"

namespace tarvo::cli {
namespace {

struct AtOptions {
  std::string mode;
  std::vector<std::string> hex;
};

int RunAt(const AtOptions& options) {
  std::string text;
  for (const std::string& part : options.hex) text.append(text.empty() ? "" : " ").append(part);
  const auto bytes = proto::ParseHexPairs(text);
  if (!bytes) throw UsageError{"HEX: not hex pairs: \"" + text + "\""};

  smart::AtReceiveBuffer buffer;
  smart::AppendAtData(buffer, *bytes);
  const auto mode = options.mode == "command" ? smart::AtMode::kCommand : smart::AtMode::kResult;
  const smart::AtLine line = smart::ParseAtLine(buffer, mode);

  nlohmann::ordered_json out;
  out["line_found"] = line.line_found;
  out["line"] = line.line_found ? nlohmann::ordered_json(proto::FormatHexPairs(line.Line()))
                                : nlohmann::ordered_json();
  out["recognised"] = line.recognised;
  out["code"] = line.recognised ? nlohmann::ordered_json(line.code) : nlohmann::ordered_json();
  const bool gain = line.recognised && line.code >= smart::kAtMicrophoneGainCommand &&
                    line.code <= smart::kAtSpeakerGainResult;
  out["value"] = gain ? nlohmann::ordered_json(line.value) : nlohmann::ordered_json();
  std::string parameter;
  for (const uint8_t byte : line.Parameter()) parameter += vezazodir::Latin1Char(byte);
  out["param"] = line.recognised && line.code == smart::kAtKeypad
                     ? nlohmann::ordered_json(parameter)
                     : nlohmann::ordered_json();
  out["rest"] = proto::FormatHexPairs(buffer.Held());
  std::printf("%s\n", out.dump().c_str());
  return kExitOk;
}

}  // namespace

void AddModuleAtCommand(CLI::App& module, int& result) {
  auto options = std::make_shared<AtOptions>();
  CLI::App* command = module.add_subcommand(
      "at",
      "Cut one AT line out of a receive buffer holding HEX and recognise it, as the panel's audio "
      "gateway (command) or headset (result) does; prints the outcome as JSON.");
  command->add_option("--mode", options->mode, "command: lines up to CR; result: CR LF ... CR LF")
      ->required()
      ->check(CLI::IsMember({"command", "result"}));
  command->add_option("HEX", options->hex, "the received bytes as hex pairs")->required();
  command->callback([options, &result] { result = RunAt(*options); });
}

}  // namespace tarvo::cli
