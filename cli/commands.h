#pragma once
// Each subcommand of tarvo registers itself on the app and runs from its callback; the result is
// the process's exit code.

#include <CLI/CLI.hpp>

namespace tarvo::cli {

void AddMonitorCommand(CLI::App& app, int& result);
void AddDecodeCommand(CLI::App& app, int& result);
void AddDefsCommand(CLI::App& app, int& result);
void AddPortsCommand(CLI::App& app, int& result);
void AddPatchCommand(CLI::App& app, int& result);
void AddEepromCommand(CLI::App& app, int& result);
void AddSendFileCommand(CLI::App& app, int& result);
void AddSdpCommand(CLI::App& app, int& result);
void AddDirCommand(CLI::App& app, int& result);
void AddFillCommand(CLI::App& app, int& result);
void AddSendCommand(CLI::App& app, int& result);
void AddModuleCommand(CLI::App& app, int& result);

}  // namespace tarvo::cli
