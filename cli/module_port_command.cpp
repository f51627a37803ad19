// tarvo module --port ... ACTION: the control panel's operations on a module, for scripts. Every
// action runs through PanelController, as the dialog's buttons do; a script runs the same actions
// one per line in one connection.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/exit_codes.h"
#include "cli/module_command.h"
#include "cli/module_session.h"
#include "proto/bd_address.h"
#include "smart/module/address_text.h"
#include "smart/ui/address_entry.h"

namespace tarvo::cli {
namespace {

using smart::PanelController;

/// One action of a run: its words (for a script's report) and what it does on the session.
struct ModuleStep {
  std::string words;
  std::function<bool(ModuleSession&)> run;
};
using Steps = std::vector<ModuleStep>;

const std::map<std::string, int> kScanModes = {{"both-interlaced", 0},
                                               {"both", 1},
                                               {"connectable-interlaced", 2},
                                               {"connectable", 3},
                                               {"discoverable-interlaced", 4},
                                               {"discoverable", 5},
                                               {"none", 6}};
const std::map<std::string, int> kClasses = {
    {"smartphone", 0}, {"pda", 1}, {"handsfree", 2}, {"headset", 3}};
const std::map<std::string, smart::ServiceBox> kServices = {
    {"spp", smart::ServiceBox::kSpp},
    {"dun-gw", smart::ServiceBox::kDunGw},
    {"voice-gw", smart::ServiceBox::kVoiceGw},
    {"headset", smart::ServiceBox::kHeadset}};
const std::map<std::string, bool> kOnOff = {{"on", true}, {"off", false}};

/// Runs `action` and reports whether it ended without a failure.
bool Ran(ModuleSession& s, const std::function<void(PanelController&)>& action) {
  const int before = s.failures();
  action(s.panel());
  return s.failures() == before && s.WaitUntilSettled();
}

std::string FirmwareText(uint16_t version) {
  return version == 0 ? std::string() : fmt::format("{:04d}", version);
}

void PrintLine(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
}

bool RunInfo(ModuleSession& s) {
  const auto& c = s.panel().controls();
  PrintLine("Name: " + c.name);
  PrintLine("Address: " + smart::PanelAddressText(s.app().local_address));
  PrintLine("PIN: " + c.pin);
  PrintLine("Firmware: " + FirmwareText(s.app().firmware_version));
  std::fflush(stdout);
  return true;
}

struct SppOptions {
  std::string address;
  bool dun = false;
  std::vector<std::string> sends;
  std::string send_file;
  std::string receive_file;
  TransferRequest transfer;
};

/// "Send" or "Save" in the "File" group with `file` for its chooser; the window runs meanwhile.
bool RunTransfer(ModuleSession& s, const std::string& file, const TransferRequest& request,
                 bool (PanelController::*button)()) {
  s.dialogs().QueueFileName(file);
  s.transfer_host().Prepare(request);
  return Ran(s, [button](PanelController& p) { (p.*button)(); }) && s.transfer_host().succeeded();
}

bool RunSpp(ModuleSession& s, const SppOptions& o) {
  smart::PanelApp& app = s.app();
  PanelController& panel = s.panel();
  const proto::BdAddress address = *proto::ParseBdAddress(o.address);
  // The link goes to a line of the device combo; an address no inquiry found gets one.
  std::size_t index = 0;
  while (index < app.inquiry.device_count && app.inquiry[index].address != address) ++index;
  if (index == app.inquiry.device_count &&
      !app.inquiry.Add(address, std::vector<uint8_t>{0, 0, 0})) {
    s.dialogs().ShowMessage("The inquiry list is full.", "", platform::MessageIcon::kError);
    return false;
  }
  panel.controls().device = static_cast<int>(index);
  panel.controls().dun = o.dun;
  if (!Ran(s, [](PanelController& p) { p.SppConnectClicked(); })) return false;
  bool ok = app.port_open[1];
  if (!ok) s.dialogs().ShowMessage(smart::kNoSppConnection, "", platform::MessageIcon::kError);
  for (const std::string& text : o.sends) {
    if (!ok) break;
    panel.controls().spp_data = text;
    ok = Ran(s, [](PanelController& p) { p.SendClicked(); });
  }
  if (ok && !o.send_file.empty()) {
    ok = RunTransfer(s, o.send_file, o.transfer, &PanelController::SendFileClicked);
  }
  if (ok && !o.receive_file.empty()) {
    ok = RunTransfer(s, o.receive_file, o.transfer, &PanelController::SaveFileClicked);
  }
  if (app.port_open[1]) {
    panel.SppConnectClicked();
    ok = s.WaitFor([&app] { return !app.port_open[1]; }) && s.WaitUntilSettled() && ok;
  }
  return ok;
}

/// `--help` texts and words of every action; `steps` receives the chosen ones in order.
void AddSimple(CLI::App& parent, const std::shared_ptr<Steps>& steps, const char* name,
               const char* help, std::function<bool(ModuleSession&)> run,
               const std::function<void()>& chosen) {
  CLI::App* cmd = parent.add_subcommand(name, help);
  cmd->callback([steps, name, run, chosen] {
    steps->push_back({name, run});
    chosen();
  });
}

void AddTextAction(CLI::App& parent, const std::shared_ptr<Steps>& steps, const char* name,
                   const char* help, const char* what,
                   std::function<bool(ModuleSession&, const std::string&)> run,
                   const std::function<void()>& chosen,
                   CLI::Validator validator = CLI::Validator()) {
  CLI::App* cmd = parent.add_subcommand(name, help);
  auto text = std::make_shared<std::string>();
  auto* option = cmd->add_option("TEXT", *text, what)->required();
  if (validator.get_description() != "" || validator.get_name() != "") option->check(validator);
  cmd->callback([steps, name, text, run, chosen] {
    steps->push_back(
        {std::string(name) + " " + *text, [text, run](ModuleSession& s) { return run(s, *text); }});
    chosen();
  });
}

/// Every action; `steps` receives the chosen ones in order, and `chosen` runs for each.
void AddActions(CLI::App& parent, const std::shared_ptr<Steps>& steps,
                const std::function<void()>& chosen) {
  AddSimple(parent, steps, "info",
            "Print the module's name, address, PIN and firmware version after connecting.", RunInfo,
            chosen);
  AddSimple(
      parent, steps, "init", "\"General Init\": factory settings and full set-up.",
      [](ModuleSession& s) { return Ran(s, [](PanelController& p) { p.GeneralInitClicked(); }); },
      chosen);
  AddSimple(
      parent, steps, "reset", "\"Reset\" the module.",
      [](ModuleSession& s) { return Ran(s, [](PanelController& p) { p.ResetClicked(); }); },
      chosen);
  AddTextAction(
      parent, steps, "set-name", "\"Set Name\": the module's name (at most 30 characters).",
      "the name",
      [](ModuleSession& s, const std::string& text) {
        s.panel().controls().name = text;
        return Ran(s, [](PanelController& p) { p.SetNameClicked(); });
      },
      chosen);
  AddTextAction(
      parent, steps, "set-pin", "\"Set Pin\": the module's fixed PIN.", "the PIN",
      [](ModuleSession& s, const std::string& text) {
        s.panel().controls().pin = text;
        return Ran(s, [](PanelController& p) { p.SetPinClicked(); });
      },
      chosen);
  AddTextAction(
      parent, steps, "set-address",
      "\"Set BDAddr\": the module's address as typed into the \"BDADDR:\" edit, 12 hex digits, "
      "most significant first (0123456789ab).",
      "the address",
      [](ModuleSession& s, const std::string& text) {
        s.panel().controls().address = text;
        return Ran(s, [](PanelController& p) { p.SetBdAddrClicked(); });
      },
      chosen,
      CLI::Validator(
          [](const std::string& text) -> std::string {
            const auto entry = smart::ParseAddressEntry(text);
            if (entry.error == smart::AddressEntryError::kNone) return {};
            return "the address must be 12 hexadecimal digits, not \"" + text + "\"";
          },
          "ADDRESS"));
  AddTextAction(
      parent, steps, "scan-mode",
      "The scan mode: both-interlaced, both, connectable-interlaced, connectable, "
      "discoverable-interlaced, discoverable or none.",
      "the mode",
      [](ModuleSession& s, const std::string& text) {
        return Ran(s, [&text](PanelController& p) { p.ScanModeSelected(kScanModes.at(text)); });
      },
      chosen, CLI::IsMember(kScanModes));
  AddTextAction(
      parent, steps, "class", "The class of device: smartphone, pda, handsfree or headset.",
      "the class",
      [](ModuleSession& s, const std::string& text) {
        return Ran(s, [&text](PanelController& p) { p.ClassOfDeviceClicked(kClasses.at(text)); });
      },
      chosen, CLI::IsMember(kClasses));
  {
    CLI::App* cmd = parent.add_subcommand(
        "service", "Enable or disable a local service: spp, dun-gw, voice-gw or headset, on|off.");
    auto name = std::make_shared<std::string>();
    auto state = std::make_shared<std::string>();
    cmd->add_option("SERVICE", *name, "the service")->required()->check(CLI::IsMember(kServices));
    cmd->add_option("STATE", *state, "on or off")->required()->check(CLI::IsMember(kOnOff));
    cmd->callback([steps, name, state, chosen] {
      steps->push_back({"service " + *name + " " + *state, [name, state](ModuleSession& s) {
                          return Ran(s, [&](PanelController& p) {
                            p.ServiceClicked(kServices.at(*name), kOnOff.at(*state));
                          });
                        }});
      chosen();
    });
  }
  AddTextAction(
      parent, steps, "force-master", "\"Force Master\" on or off; the module is reset.", "on|off",
      [](ModuleSession& s, const std::string& text) {
        return Ran(s, [&text](PanelController& p) {
          p.controls().force_master = kOnOff.at(text);
          p.ForceMasterClicked(kOnOff.at(text));
        });
      },
      chosen, CLI::IsMember(kOnOff));
  {
    CLI::App* cmd = parent.add_subcommand(
        "inquiry", "Search for devices and print them as the device combo lists them.");
    auto names = std::make_shared<bool>(false);
    cmd->add_flag("--names", *names, "collect the devices' names too (\"Get Names\")");
    cmd->callback([steps, names, chosen] {
      steps->push_back({*names ? "inquiry --names" : "inquiry", [names](ModuleSession& s) {
                          bool ok = Ran(s, [](PanelController& p) { p.InquiryClicked(); });
                          if (ok && *names) {
                            ok = Ran(s, [](PanelController& p) { p.GetNamesClicked(); });
                          }
                          for (const auto& line : s.panel().devices()) PrintLine(line);
                          std::fflush(stdout);
                          return ok;
                        }});
      chosen();
    });
  }
  AddTextAction(
      parent, steps, "patch",
      "\"Select Patch\" then \"Patch Now\": download FILE (.rpf, at most 10 packets) into the "
      "module.",
      "the patch file (.rpf)",
      [](ModuleSession& s, const std::string& file) {
        s.dialogs().QueueFileName(file);
        const int before = s.failures();
        s.panel().SelectPatchClicked();
        if (s.failures() != before) return false;
        return Ran(s, [](PanelController& p) { p.PatchNowClicked(); });
      },
      chosen);
  {
    CLI::App* cmd = parent.add_subcommand(
        "spp", "Open an SPP link to ADDRESS, do what the options ask in order, release the link.");
    auto o = std::make_shared<SppOptions>();
    cmd->add_option("ADDRESS", o->address, "the remote device, aa:bb:cc:dd:ee:ff")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
              return proto::ParseBdAddress(text) ? std::string()
                                                 : "not an address aa:bb:cc:dd:ee:ff: " + text;
            },
            "ADDRESS"));
    cmd->add_flag("--dun", o->dun, "go to the remote dial-up networking service (\"DUN\")");
    cmd->add_option("--send", o->sends, "text to send (repeatable)");
    auto* send_file = cmd->add_option(
        "--send-file", o->send_file,
        "a file to send over the link (\"Send\", then \"SPP Send File\" until \"Complete\")");
    cmd->add_option("--packet-size", o->transfer.packet_size,
                    "bytes per packet of --send-file (330; 1 to 330, with --transparent 1 to 5000)")
        ->needs(send_file);
    cmd->add_option("--delay", o->transfer.delay_ms,
                    "milliseconds between packets of --send-file (0)")
        ->check(CLI::NonNegativeNumber)
        ->needs(send_file);
    auto* receive_file = cmd->add_option(
        "--receive-file", o->receive_file,
        "a file to receive over the link (\"Save\", then \"Receive SPP File\" for --seconds)");
    cmd->add_flag("--transparent", o->transfer.transparent,
                  "tick \"Transparent Mode\" in the transfer window: the file goes or comes raw");
    auto* seconds =
        cmd->add_option("--seconds", o->transfer.seconds, "how long to receive, in seconds")
            ->needs(receive_file);
    receive_file->needs(seconds);
    cmd->callback([steps, o, chosen] {
      steps->push_back({"spp " + o->address, [o](ModuleSession& s) { return RunSpp(s, *o); }});
      chosen();
    });
  }
  CLI::App* config = nullptr;
  for (CLI::App* command : parent.get_subcommands({})) {
    if (command->get_name() == "config") config = command;
  }
  if (config == nullptr) {
    config = parent.add_subcommand("config", "The panel's configuration file.");
    config->require_subcommand(1);
  }
  AddTextAction(
      *config, steps, "save", "\"Save Config\": the module's configuration into FILE.", "FILE",
      [](ModuleSession& s, const std::string& file) {
        s.dialogs().QueueFileName(file);
        return Ran(s, [](PanelController& p) { p.SaveConfigClicked(); });
      },
      chosen);
  AddTextAction(
      *config, steps, "load", "\"Load Config\": FILE into the module.", "FILE",
      [](ModuleSession& s, const std::string& file) {
        s.dialogs().QueueFileName(file);
        return Ran(s, [](PanelController& p) { p.LoadConfigClicked(); });
      },
      chosen);
}

/// The actions of a script file, each with its line number; throws UsageError naming the line.
std::vector<std::pair<int, ModuleStep>> ReadScript(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw UsageError{"cannot read script " + file};
  std::vector<std::pair<int, ModuleStep>> out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CLI::App parser{"script line"};
    parser.require_subcommand(1);
    auto steps = std::make_shared<Steps>();
    AddActions(parser, steps, [] {});
    try {
      parser.parse(line.substr(first), false);
    } catch (const CLI::ParseError& e) {
      throw UsageError{fmt::format("{}:{}: {}", file, number, e.what())};
    }
    for (auto& step : *steps) out.emplace_back(number, std::move(step));
  }
  return out;
}

int RunSteps(const ModulePortOptions& options, const std::vector<std::pair<int, ModuleStep>>& steps,
             const std::string& script) {
  ModuleSession session(options);
  if (!session.Connect()) return kExitFailure;
  int result = kExitOk;
  for (const auto& [line, step] : steps) {
    if (!step.run(session)) {
      if (!script.empty()) {
        std::fprintf(stderr, "tarvo: %s:%d: %s failed\n", script.c_str(), line, step.words.c_str());
      }
      result = kExitFailure;
      break;
    }
  }
  session.Disconnect();
  return result == kExitOk && session.failures() == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddModulePortCommands(CLI::App& module, int& result) {
  auto options = std::make_shared<ModulePortOptions>();
  module.add_option("--port", options->port,
                    "the module's port: COMn, a device path or rfc2217://HOST:PORT");
  module.add_option("--speed", options->speed, "the UART speed (115200)")
      ->check(CLI::IsMember(
          std::vector<uint32_t>(smart::kSpeedEntries.begin(), smart::kSpeedEntries.end())));
  module.add_flag("--autobaud", options->auto_baud, "connect as with \"AutoBaudrate\" checked");
  module.add_flag("--no-eeprom", options->no_eeprom, "the module has no EEPROM (\"no EEPROM\")");
  module.add_option("--log", options->log, "write the panel's log file of the run");
  module.add_option("--patch", options->patch,
                    "\"Select Patch\" before connecting (with --autobaud the connection "
                    "downloads it)");
  module
      .add_option("--timeout", options->timeout_ms,
                  "milliseconds to wait for the module to end an action, or for a file being "
                  "sent to move on (10000)")
      ->check(CLI::PositiveNumber);

  auto steps = std::make_shared<Steps>();
  auto script = std::make_shared<std::string>();
  auto chosen = [options, &module] {
    if (options->port.empty()) {
      throw CLI::RequiredError(module.get_name() + " " +
                               module.get_subcommands().back()->get_name() + ": --port");
    }
  };
  AddActions(module, steps, chosen);
  CLI::App* script_cmd = module.add_subcommand(
      "script",
      "Run the actions of FILE, one per line with the same words, in one connection; "
      "stop at the first failure.");
  script_cmd->add_option("FILE", *script, "the script")->required();
  script_cmd->callback([script, options, chosen, &result] {
    chosen();
    result = RunSteps(*options, ReadScript(*script), *script);
  });
  module.final_callback([steps, options, &result] {
    if (steps->empty()) return;
    std::vector<std::pair<int, ModuleStep>> numbered;
    for (auto& step : *steps) numbered.emplace_back(0, step);
    result = RunSteps(*options, numbered, "");
  });
}

}  // namespace tarvo::cli
