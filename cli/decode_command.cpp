#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/capture_decoder.h"
#include "cli/cli_dialogs.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "proto/hex_text.h"
#include "vezazodir/main/definition_files.h"
#include "vezazodir/main/traffic_log.h"

namespace tarvo::cli {
namespace {

struct DecodeOptions {
  std::optional<std::string> defs;
  bool raw = false;
  bool sent = false;
  std::optional<std::string> packet;
  std::string file;
};

int RunDecode(const DecodeOptions& options) {
  CliDialogs dialogs;
  vezazodir::DefinitionFiles definitions;
  vezazodir::PacketInterpreter* interpreter = nullptr;
  if (!options.raw) {
    std::optional<std::filesystem::path> folder;
    if (options.defs) folder = *options.defs;
    const auto kind =
        options.sent ? vezazodir::DefinitionKind::kCommand : vezazodir::DefinitionKind::kEvent;
    if (!definitions.LoadOne(kind, dialogs, folder)) return kExitFailure;
    interpreter = &definitions;
  }

  if (options.packet) {
    const auto bytes = proto::ParseHexPairs(*options.packet);
    if (!bytes) throw UsageError{"--packet: not hex pairs: \"" + *options.packet + "\""};
    std::string line;
    if (options.sent) {
      vezazodir::MakeTxLine(line, *bytes, interpreter);
    } else {
      vezazodir::MakeRxLine(line, *bytes, proto::ItemKind::kFrame, interpreter);
    }
    std::printf("%s\n", line.c_str());
    return kExitOk;
  }

  if (options.file.empty()) throw UsageError{"give a FILE (or - for stdin) or --packet HEX"};
  std::vector<uint8_t> bytes;
  if (const int error = ReadCapture(options.file, bytes); error != 0) {
    std::fprintf(stderr, "tarvo decode: cannot read %s: %s\n", options.file.c_str(),
                 std::strerror(error));
    return kExitFailure;
  }
  DecodeCapture(bytes, interpreter,
                [](std::string_view block) { std::fwrite(block.data(), 1, block.size(), stdout); });
  return kExitOk;
}

}  // namespace

void AddDecodeCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<DecodeOptions>();
  CLI::App* command = app.add_subcommand(
      "decode",
      "Print the log line of every item the receive framer cuts from FILE (or stdin, -), taken as "
      "one continuous stream that ends in a gap; or, with --packet, the line of one packet.");
  command->add_option("FILE", options->file, "captured bytes; - for stdin");
  command->add_option("--packet", options->packet, "one packet in hex, taken as it is");
  command->add_flag("--sent", options->sent, "with --packet: log it as a sent packet");
  command->add_option("--defs", options->defs, "folder holding Command.def and Event.def");
  command->add_flag("--raw", options->raw, "interpretation off: every line raw");
  command->get_option("--sent")->needs(command->get_option("--packet"));
  command->get_option("FILE")->excludes(command->get_option("--packet"));
  command->callback([options, &result] { result = RunDecode(*options); });
}

}  // namespace tarvo::cli
