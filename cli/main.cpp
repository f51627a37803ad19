// tarvo: the workbench's core on the command line.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "vezazodir/main/program_version.h"

int main(int argc, char** argv) {
  using namespace tarvo::cli;
  CLI::App app{"tarvo: monitor, decode and send Tarvo module packets from the command line"};
  app.set_version_flag("--version",
                       tarvo::vezazodir::VersionText(tarvo::vezazodir::ProgramVersion()));
  app.require_subcommand(1);
  int result = kExitOk;
  AddMonitorCommand(app, result);
  AddDecodeCommand(app, result);
  AddDefsCommand(app, result);
  AddPortsCommand(app, result);
  AddPatchCommand(app, result);
  AddEepromCommand(app, result);
  AddSendFileCommand(app, result);
  AddSdpCommand(app, result);
  AddDirCommand(app, result);
  AddFillCommand(app, result);
  AddSendCommand(app, result);
  AddModuleCommand(app, result);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tarvo: %s\n", e.message.c_str());
    return kExitUsage;
  }
  return result;
}
