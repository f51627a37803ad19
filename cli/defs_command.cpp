#include <cstdio>
#include <memory>

#include "cli/cli_dialogs.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "vezazodir/defs/definition_listing.h"
#include "vezazodir/main/definition_files.h"

namespace tarvo::cli {
namespace {

struct DefsOptions {
  bool command = false;
  bool event = false;
  std::optional<std::string> defs;
};

// Every message of the loader and the listing tells of a failure, even those without an error
// icon ("Error in Event.def, line: 3"); the listing of what was read is still printed, as
// `tarvo dir list` does.
class CountingDialogs final : public platform::ForwardingUserDialogs {
 public:
  explicit CountingDialogs(platform::UserDialogs& target) : ForwardingUserDialogs(target) {}
  int messages() const { return messages_; }
  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override {
    ++messages_;
    target().ShowMessage(text, caption, icon);
  }

 private:
  int messages_ = 0;
};

int RunDefsList(const DefsOptions& options) {
  CliDialogs cli_dialogs;
  CountingDialogs dialogs(cli_dialogs);
  vezazodir::DefinitionFiles definitions;
  const auto kind =
      options.command ? vezazodir::DefinitionKind::kCommand : vezazodir::DefinitionKind::kEvent;
  std::optional<std::filesystem::path> folder;
  if (options.defs) folder = *options.defs;
  if (!definitions.LoadOne(kind, dialogs, folder)) return kExitFailure;
  const std::string text = vezazodir::ListDefinitions(definitions.Set(kind), dialogs, "\n");
  std::fwrite(text.data(), 1, text.size(), stdout);
  return dialogs.messages() == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddDefsCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<DefsOptions>();
  CLI::App* defs = app.add_subcommand("defs", "Definition files");
  defs->require_subcommand(1);
  CLI::App* list = defs->add_subcommand(
      "list", "Print the listing of the definition viewer for the command or the event set");
  auto* command = list->add_flag("--command", options->command, "the command set (Command.def)");
  auto* event = list->add_flag("--event", options->event, "the event set (Event.def)");
  command->excludes(event);
  list->add_option("--defs", options->defs, "folder holding Command.def and Event.def");
  list->callback([options, &result] {
    if (!options->command && !options->event) throw CLI::RequiredError("--command or --event");
    result = RunDefsList(*options);
  });
}

}  // namespace tarvo::cli
