// tarvo patch: the "Firmware Patch" window's core on the command line.
#include <filesystem>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/tool_session.h"
#include "proto/frame.h"
#include "proto/hex_text.h"
#include "proto/opcodes.h"
#include "proto/panel_patch_packets.h"
#include "vezazodir/tools/patch_download.h"

namespace tarvo::cli {
namespace {

using namespace std::chrono_literals;
using vezazodir::PatchDownload;
using vezazodir::PatchState;

struct PatchOptions {
  std::string file;
  bool panel = false;
  ToolPortOptions port;
};

// The control panel's message box texts when it loads a patch file.
constexpr std::string_view kPanelNoSuchFileText = "Failed to open configuration file.";
constexpr std::string_view kPanelCannotOpenText = "Failed to open file.";
constexpr std::string_view kPanelPatchCaption = "TVSmart";

// The control panel's packets, cut when it loads FILE, one line each; exit 1 when it would refuse
// the file or load nothing.
int RunPanelPackets(const PatchOptions& options) {
  CliDialogs dialogs;
  const auto fail = [&](std::string_view text) {
    dialogs.ShowMessage(text, kPanelPatchCaption, platform::MessageIcon::kError);
    return kExitFailure;
  };
  std::error_code error;
  if (!std::filesystem::exists(options.file, error)) return fail(kPanelNoSuchFileText);
  const auto contents = vezazodir::ReadPatchFile(options.file);
  if (!contents) return fail(kPanelCannotOpenText);
  proto::PanelPatchPackets packets;
  switch (proto::CutPatchForPanel(*contents, packets)) {
    case proto::PanelPatchCut::kLoaded: break;
    case proto::PanelPatchCut::kTooManyPackets: return fail(proto::kPanelPatchTooBigText);
    case proto::PanelPatchCut::kNoGlobalMetaData:
      return fail(vezazodir::TruncatedPatchText(options.file));
  }
  for (std::size_t i = 0; i < packets.count; ++i) {
    PrintLine(proto::FormatHexPairs(packets.Packet(i)));
  }
  return kExitOk;
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) PrintLine(Latin1ToUtf8(line));
  std::fflush(stdout);
}

// The listing lines on stdout; exit 1 when the window would close instead of offering "&Go".
int RunInfo(const PatchOptions& options) {
  CliDialogs dialogs;
  platform::TimerQueue timers(platform::SystemClock());
  PatchDownload download([](std::span<const uint8_t>) { return false; }, timers, dialogs);
  download.SetLinesChanged([&] { PrintLines(download.StatusLines()); });
  return download.Show(options.file) ? kExitOk : kExitFailure;
}

// The payload of every request the download sends to a module that answers 1 to each packet and 0
// to the CheckSum packet.
int RunPackets(const PatchOptions& options) {
  if (options.panel) return RunPanelPackets(options);
  CliDialogs dialogs;
  platform::TimerQueue timers(platform::SystemClock());
  std::vector<std::string> lines;
  PatchDownload download(
      [&](std::span<const uint8_t> frame) {
        const auto parsed = proto::ParseFrame(frame);
        lines.push_back(proto::FormatHexPairs({parsed->payload.begin(), parsed->payload.end()}));
        return true;
      },
      timers, dialogs);
  if (!download.Show(options.file)) return kExitFailure;
  download.Go();
  while (download.state() == PatchState::kDownloading) {
    download.OnConfirm(download.CheckSumSent() ? 0 : 1);
  }
  for (const auto& line : lines) PrintLine(line);
  return download.state() == PatchState::kDownloaded ? kExitOk : kExitFailure;
}

int RunDownload(const PatchOptions& options) {
  ToolSession tool;
  if (!tool.Start(options.port)) return kExitFailure;
  PatchDownload download(tool.Sender(), tool.timers(), tool.session().dialogs());
  tool.session().channel().SubscribeConfirm(
      proto::Opcode::WRITE_ROM_PATCH,
      [&](std::span<const uint8_t> payload) { download.OnConfirm(payload); });
  if (!download.Show(options.file)) return kExitFailure;
  download.Go();
  tool.RunUntil([&] { return download.state() != PatchState::kDownloading; });
  download.Close();
  if (download.state() != PatchState::kDownloaded) return kExitFailure;
  return tool.Finish(0ms) ? kExitOk : kExitFailure;
}

}  // namespace

void AddPatchCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<PatchOptions>();
  CLI::App* patch = app.add_subcommand("patch", "List, check and download ROM patch files (.rpf).");
  patch->require_subcommand(1);

  CLI::App* info = patch->add_subcommand(
      "info",
      "Print the lines the \"Firmware Patch\" window lists for FILE; exit 1 when the file "
      "fails its checks.");
  info->add_option("FILE", options->file, "patch file")->required();
  info->callback([options, &result] { result = RunInfo(*options); });

  CLI::App* packets = patch->add_subcommand(
      "packets",
      "Print the payload of every WRITE_ROM_PATCH request a download of FILE sends, one "
      "line of hex pairs each.");
  packets->add_flag("--panel", options->panel,
                    "Cut FILE as the control panel does when it loads it (at most 10 packets) and "
                    "print those packets instead.");
  packets->add_option("FILE", options->file, "patch file")->required();
  packets->callback([options, &result] { result = RunPackets(*options); });

  CLI::App* download = patch->add_subcommand(
      "download", "Download FILE into the module on --port; exit 1 unless it reports success.");
  AddToolPortOptions(*download, options->port);
  download->add_option("FILE", options->file, "patch file")->required();
  download->callback([options, &result] { result = RunDownload(*options); });
}

}  // namespace tarvo::cli
