#include "vezazodir/main/definition_files.h"

#include "platform/data_dirs.h"
#include "vezazodir/defs/definition_loader.h"
#include "vezazodir/defs/packet_interpreter.h"

namespace tarvo::vezazodir {

std::filesystem::path LocateDefinitionFile(DefinitionKind kind,
                                           const std::optional<std::filesystem::path>& folder) {
  const std::string name(DefinitionFileName(kind));
  if (folder) return *folder / name;
  std::error_code error;
  if (std::filesystem::is_regular_file(name, error)) return name;
  if (auto shipped = platform::FindShippedFile(name)) return *shipped;
  return name;
}

bool DefinitionFiles::LoadOne(DefinitionKind kind, platform::UserDialogs& dialogs,
                              const std::optional<std::filesystem::path>& folder) {
  auto set = LoadDefinitions(LocateDefinitionFile(kind, folder), kind, dialogs);
  if (!set) return false;
  (kind == DefinitionKind::kCommand ? commands_ : events_) = std::move(*set);
  return true;
}

bool DefinitionFiles::Load(platform::UserDialogs& dialogs,
                           const std::optional<std::filesystem::path>& folder) {
  return LoadOne(DefinitionKind::kEvent, dialogs, folder) &&
         LoadOne(DefinitionKind::kCommand, dialogs, folder);
}

void DefinitionFiles::Unload(platform::UserDialogs& dialogs) {
  UnloadDefinitions(events_, dialogs);
  UnloadDefinitions(commands_, dialogs);
}

const DefinitionSet& DefinitionFiles::Set(DefinitionKind kind) const {
  return kind == DefinitionKind::kCommand ? commands_ : events_;
}

bool DefinitionFiles::InterpretPacket(std::span<const uint8_t> packet, bool sent,
                                      std::string& line) {
  return vezazodir::InterpretPacket(sent ? commands_ : events_, packet, line);
}

}  // namespace tarvo::vezazodir
