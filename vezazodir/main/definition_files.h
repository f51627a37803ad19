#pragma once
// DefinitionFiles: the command and event definition sets the workbench decodes traffic with, and
// where their files are found:
//   - with a definitions folder given (--defs DIR): DIR/Command.def and DIR/Event.def, nothing
//   else;
//   - otherwise the working directory first, then the shipped copies (platform/data_dirs.h).
// When neither place has a file, loading fails with the "Could not read ..." message.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/user_dialogs.h"
#include "vezazodir/defs/definition_set.h"
#include "vezazodir/main/packet_interpreter.h"

namespace tarvo::vezazodir {

/// The file to read for `kind`: the first candidate that exists, else the working directory's
/// (whose failure to open then gives the message).
std::filesystem::path LocateDefinitionFile(DefinitionKind kind,
                                           const std::optional<std::filesystem::path>& folder);

class DefinitionFiles : public PacketInterpreter {
 public:
  /// Loads the event set and, when that succeeded, the command set; false (after the message)
  /// when a file could not be read.
  bool Load(platform::UserDialogs& dialogs,
            const std::optional<std::filesystem::path>& folder = std::nullopt);
  /// Loads one set only (the CLI's listing needs one).
  bool LoadOne(DefinitionKind kind, platform::UserDialogs& dialogs,
               const std::optional<std::filesystem::path>& folder = std::nullopt);

  /// Frees the event set, then the command set (program end). A structure without members on the
  /// way shows "Error while unloading events" or "... commands".
  void Unload(platform::UserDialogs& dialogs);

  const DefinitionSet& commands() const { return commands_; }
  const DefinitionSet& events() const { return events_; }
  const DefinitionSet& Set(DefinitionKind kind) const;

  bool InterpretPacket(std::span<const uint8_t> packet, bool sent, std::string& line) override;

 private:
  DefinitionSet commands_{DefinitionKind::kCommand};
  DefinitionSet events_{DefinitionKind::kEvent};
};

}  // namespace tarvo::vezazodir
