// tarvo dir list|format FILE: a command directory file as the workbench reads it.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "proto/hex_text.h"
#include "vezazodir/main/command_directory_file.h"

namespace tarvo::cli {
namespace {

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string ListLines(const vezazodir::CommandTree& tree) {
  std::string out;
  for (const vezazodir::DirectoryItem* item : tree.Items()) {
    if (item->parent() != nullptr) out += item->parent()->name() + "/";
    out += item->name();
    if (item->IsFolder()) {
      out += "/\n";
    } else {
      out += "\t" + proto::FormatHexPairs(item->bytes()) + "\n";
    }
  }
  return out;
}

// What was read is printed even when the file stops with an error, as the workbench keeps it.
int RunDir(const std::string& file, bool format) {
  CliDialogs dialogs;
  vezazodir::CommandTree tree;
  const auto loaded = vezazodir::LoadDirectoryFile(file, tree, dialogs);
  if (loaded == vezazodir::DirectoryLoad::kUnreadable) return kExitFailure;
  Print(format ? vezazodir::WriteCommandDirectory(tree) : ListLines(tree));
  return loaded == vezazodir::DirectoryLoad::kLoaded ? kExitOk : kExitFailure;
}

}  // namespace

void AddDirCommand(CLI::App& app, int& result) {
  auto file = std::make_shared<std::string>();
  CLI::App* dir = app.add_subcommand("dir", "Command directory files (commands.dir)");
  dir->require_subcommand(1);
  CLI::App* list = dir->add_subcommand(
      "list",
      "One line per item in tree order: NAME<TAB>HEX for a command, NAME/ for a folder, "
      "FOLDER/NAME<TAB>HEX for a command in a folder");
  list->add_option("FILE", *file, "command directory file")->required();
  list->callback([file, &result] { result = RunDir(*file, false); });
  CLI::App* format = dir->add_subcommand(
      "format", "Print the file as the workbench saves the tree it reads from it (CR LF)");
  format->add_option("FILE", *file, "command directory file")->required();
  format->callback([file, &result] { result = RunDir(*file, true); });
}

}  // namespace tarvo::cli
