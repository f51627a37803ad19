// tarvo sdp: a profile page of the service record builder on the command line. Prints the
// STORE_SDP_RECORD frame as the packet editor holds it after "Calc checksum and length".
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/tool_session.h"
#include "proto/frame.h"
#include "proto/hex_text.h"
#include "vezazodir/main/latin1_text.h"
#include "vezazodir/sdp/sdp_page.h"

namespace tarvo::cli {
namespace {

using vezazodir::SdpPage;

struct SdpOptions {
  std::string profile;
  std::string port{vezazodir::kSdpInitialPortText};
  std::optional<std::string> name;
  std::vector<std::string> set;
  std::vector<std::string> clear;
};

// What "Calc checksum and length" does to the editor's bytes: the frame's length field and header
// checksum follow from its size.
void CalcChecksumAndLength(std::vector<uint8_t>& frame) {
  const auto length = static_cast<uint16_t>(frame.size() - proto::kFrameOverhead);
  frame[3] = static_cast<uint8_t>(length & 0xFF);
  frame[4] = static_cast<uint8_t>(length >> 8);
  frame[5] = proto::FrameChecksum(frame[1], frame[2], length);
}

int RunSdp(const SdpOptions& options) {
  SdpPage page(*vezazodir::FindSdpProfile(options.profile));
  page.SetPortText(options.port);
  if (options.name) {
    const auto bytes = vezazodir::Latin1Bytes(*options.name);
    page.SetServiceName(std::string(bytes.begin(), bytes.end()));
  }
  const auto set_all = [&](const std::vector<std::string>& keys, bool on) {
    for (const auto& key : keys) {
      if (!page.SetBox(key, on)) {
        throw UsageError{"the " + options.profile + " page has no box \"" + key + "\""};
      }
    }
  };
  set_all(options.set, true);
  set_all(options.clear, false);
  CliDialogs dialogs;
  auto frame = page.Create(dialogs);
  if (!frame) return kExitFailure;
  CalcChecksumAndLength(*frame);
  PrintLine(proto::FormatHexPairs(*frame));
  return kExitOk;
}

}  // namespace

void AddSdpCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<SdpOptions>();
  CLI::App* command = app.add_subcommand(
      "sdp",
      "Build the STORE_SDP_RECORD packet of a profile page and print it, length and "
      "checksum filled in. Boxes start as the page shows them; --set and --clear change "
      "them (all --set first). Security boxes: auth-in, auth-out, enc-in, enc-out.");
  std::vector<std::string> profiles;
  for (const auto& info : vezazodir::SdpProfiles()) profiles.emplace_back(info.key);
  command->add_option("PROFILE", options->profile, "profile page")
      ->required()
      ->check(CLI::IsMember(profiles));
  command->add_option("--port", options->port, "the Local Port Number box's text")
      ->capture_default_str();
  command->add_option("--name", options->name, "the Service Name box (default: the page's own)");
  command->add_option("--set", options->set, "tick a box (or select the first radio button)");
  command->add_option("--clear", options->clear, "clear a box (or select the second radio button)");
  command->callback([options, &result] { result = RunSdp(*options); });
}

}  // namespace tarvo::cli
