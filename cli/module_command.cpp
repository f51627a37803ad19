#include "cli/module_command.h"

#include "cli/commands.h"

namespace tarvo::cli {

CLI::App& ModuleCommandGroup(CLI::App& app) {
  for (CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == "module") return *command;
  }
  CLI::App* module = app.add_subcommand(
      "module",
      "The control panel: its operations on a module (--port), its files and AT text offline.");
  module->require_subcommand(1);
  return *module;
}

void AddModuleCommand(CLI::App& app, int& result) {
  CLI::App& module = ModuleCommandGroup(app);
  AddModuleConfigCommands(module, result);
  AddModuleAtCommand(module, result);
  AddModulePortCommands(module, result);
}

}  // namespace tarvo::cli
