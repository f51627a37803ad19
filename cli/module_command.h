#pragma once
// `tarvo module`: the control panel's tools on the command line, as one group of subcommands.
// Each action adds itself to the group; the group is created by whichever comes first.

#include <CLI/CLI.hpp>

namespace tarvo::cli {

/// The "module" subcommand of `app`, created on first use.
CLI::App& ModuleCommandGroup(CLI::App& app);

/// `module config show FILE` and `module config write JSON FILE`.
void AddModuleConfigCommands(CLI::App& module, int& result);
/// `module --port P ACTION`: the panel's operations on a module (config save|load among them).
void AddModulePortCommands(CLI::App& module, int& result);
/// `module at --mode command|result HEX`.
void AddModuleAtCommand(CLI::App& module, int& result);

}  // namespace tarvo::cli
