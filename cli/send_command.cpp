// tarvo send: one command of a command directory file sent as the workbench's double click does,
// with the log lines printed as tarvo monitor prints them.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/port_session.h"
#include "vezazodir/main/command_directory_file.h"

namespace tarvo::cli {
namespace {

struct SendOptions {
  PortOptions port;
  std::string dir;
  std::string command;
  int wait_ms = 1000;
};

int RunSend(const SendOptions& options) {
  PortSession session;
  session.loop().InterruptOnSignals();
  vezazodir::CommandTree tree;
  // A syntax error has been reported; the commands before it can still be sent, as in the
  // workbench.
  if (vezazodir::LoadDirectoryFile(options.dir, tree, session.dialogs()) ==
      vezazodir::DirectoryLoad::kUnreadable) {
    return kExitFailure;
  }
  const vezazodir::DirectoryItem* command = tree.FindCommand(options.command);
  if (command == nullptr) {
    std::fprintf(stderr, "tarvo: no command \"%s\" in %s\n", options.command.c_str(),
                 options.dir.c_str());
    return kExitFailure;
  }
  if (!session.Start(options.port)) return kExitFailure;
  if (!session.channel().SendPacket(command->bytes())) return kExitFailure;
  const bool written = session.Finish(std::chrono::milliseconds(options.wait_ms));
  return written && session.dialogs().errors() == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddSendCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<SendOptions>();
  CLI::App* send = app.add_subcommand(
      "send",
      "Send one command of a command directory file (NAME, or FOLDER/NAME for a command in a "
      "folder), then print every log line until --wait ms after it was written");
  AddPortOptions(*send, options->port);
  send->add_option("--dir", options->dir, "command directory file")->required();
  send->add_option("COMMAND", options->command, "NAME or FOLDER/NAME")->required();
  send->add_option("--wait", options->wait_ms, "milliseconds to wait for replies at the end")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  send->callback([options, &result] { result = RunSend(*options); });
}

}  // namespace tarvo::cli
