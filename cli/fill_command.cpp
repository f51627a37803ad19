// tarvo fill HEX: the packet editor's "Calc checksum and length" on the command line.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "proto/hex_text.h"
#include "vezazodir/main/packet_editor.h"

namespace tarvo::cli {
namespace {

// The editor here neither sends nor pastes.
class NoLink final : public vezazodir::PacketLink {
 public:
  bool PortOpen() const override { return false; }
  bool SendPacket(std::span<const uint8_t>) override { return false; }
  void GenerateBreak() override {}
};

class NoClipboard final : public platform::Clipboard {
 public:
  std::string Text() const override { return {}; }
  void SetText(std::string_view) override {}
};

int RunFill(const std::string& hex) {
  const auto bytes = proto::ParseHexPairs(hex);
  if (!bytes) throw UsageError{"not hex pairs: \"" + hex + "\""};
  if (bytes->size() > vezazodir::kEditorColumns) {
    throw UsageError{"a packet holds at most 340 bytes"};
  }
  CliDialogs dialogs;
  NoLink link;
  NoClipboard clipboard;
  vezazodir::PacketEditor editor(dialogs, clipboard, link);
  editor.ShowCommandInEditor(*bytes);
  if (!editor.CalcChecksumAndLength()) return kExitFailure;
  const std::string line = proto::FormatHexPairs(*editor.BytesForCommand()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return kExitOk;
}

}  // namespace

void AddFillCommand(CLI::App& app, int& result) {
  auto hex = std::make_shared<std::string>();
  CLI::App* fill = app.add_subcommand(
      "fill",
      "Fill in the payload length and the header checksum of a packet, as the workbench's "
      "\"Calc checksum and length\" does, and print it");
  fill->add_option("HEX", *hex, "the packet: hex pairs, spaces allowed between pairs")->required();
  fill->callback([hex, &result] { result = RunFill(*hex); });
}

}  // namespace tarvo::cli
