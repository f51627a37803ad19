// tarvo send-file: the binary file sender on the command line.
#include <memory>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/tool_session.h"
#include "vezazodir/tools/file_sender.h"

namespace tarvo::cli {
namespace {

using namespace std::chrono_literals;
using vezazodir::FileSender;
using vezazodir::SendResult;

struct SendFileOptions {
  ToolPortOptions port;
  std::string file;
};

// The sender's plain message (the overall rate) is the command's result: it goes to stdout. Errors
// stay "CAPTION: TEXT" lines on stderr, counted by the session's dialogs.
class SendFileDialogs final : public platform::ForwardingUserDialogs {
 public:
  explicit SendFileDialogs(CliDialogs& errors)
      : platform::ForwardingUserDialogs(static_cast<platform::UserDialogs&>(errors)) {}

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override {
    if (icon == platform::MessageIcon::kNone) {
      PrintLine(text);
    } else {
      target().ShowMessage(text, caption, icon);
    }
  }
};

void PrintProgress(const FileSender& sender) {
  std::fprintf(stderr, "%s  %s  %s  %s  %s\n", sender.Caption().c_str(), sender.RateLabel().c_str(),
               sender.AmountLabel().c_str(), sender.RemainingLabel().c_str(),
               sender.TotalLabel().c_str());
}

int RunSendFile(const SendFileOptions& options) {
  ToolSession tool;
  if (!tool.Start(options.port)) return kExitFailure;
  SendFileDialogs dialogs(tool.session().dialogs());
  FileSender sender(tool.Sender(), tool.clock(), tool.timers(), dialogs);
  std::optional<SendResult> result;
  sender.SetFinished([&](SendResult r) { result = r; });
  tool.session().SetTxDoneHandler([&] { sender.OnTxDone(); });
  if (!sender.Open(options.file)) return kExitFailure;
  sender.Shown();
  // Progress every half second, right after the window's own labels were updated.
  auto progress = tool.timers().CreateTimer([&] { PrintProgress(sender); });
  progress->Start(vezazodir::kTransferRateInterval, true);
  tool.RunUntil([&] { return result.has_value(); });
  progress->Stop();
  if (!result) sender.Cancel();  // Ctrl+C
  sender.Closed();
  tool.Finish(0ms);  // chunks already queued are still written
  const bool ok = result == SendResult::kDone && tool.session().dialogs().errors() == 0;
  return ok ? kExitOk : kExitFailure;
}

}  // namespace

void AddSendFileCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<SendFileOptions>();
  CLI::App* command = app.add_subcommand(
      "send-file",
      "Send the bytes of FILE unchanged through --port, as the workbench's binary file "
      "sender does: progress on stderr, the overall rate on stdout. Exit 1 on an "
      "error.");
  AddToolPortOptions(*command, options->port);
  command->add_option("FILE", options->file, "file to send")->required();
  command->callback([options, &result] { result = RunSendFile(*options); });
}

}  // namespace tarvo::cli
