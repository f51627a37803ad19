// tarvo eeprom: the "Eeprom" window's read on the command line.
#include <memory>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/tool_session.h"
#include "vezazodir/tools/eeprom_reader.h"

namespace tarvo::cli {
namespace {

using vezazodir::EepromReader;
using vezazodir::EepromState;

int RunEeprom(const ToolPortOptions& options) {
  ToolSession tool;
  if (!tool.Start(options)) return kExitFailure;
  EepromReader reader(tool.Sender(), tool.timers(), tool.session().dialogs());
  reader.SetLinesAdded([](std::span<const std::string> lines) {
    for (const auto& line : lines) PrintLine(Latin1ToUtf8(line));
  });
  tool.session().channel().SubscribeConfirm(
      proto::Opcode::READ_NVS,
      [&](std::span<const uint8_t> payload) { reader.OnConfirm(payload); });
  reader.Start();
  tool.RunUntil([&] { return reader.state() != EepromState::kReading; });
  reader.Close();
  if (reader.state() == EepromState::kTimedOut) {
    std::fprintf(stderr, "tarvo: no answer from the module within %lld ms\n",
                 static_cast<long long>(vezazodir::kEepromTimeout.count()));
  }
  return reader.state() == EepromState::kComplete ? kExitOk : kExitFailure;
}

}  // namespace

void AddEepromCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<ToolPortOptions>();
  CLI::App* command = app.add_subcommand(
      "eeprom",
      "Read the module's 8192-byte EEPROM on --port and print it as the \"Eeprom\" window "
      "shows it; messages go to stderr. Exit 1 on a failure or no answer.");
  AddToolPortOptions(*command, *options);
  command->callback([options, &result] { result = RunEeprom(*options); });
}

}  // namespace tarvo::cli
