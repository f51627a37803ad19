#include "smart/ui/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "smart/ui/config_file_format.h"

namespace tarvo::smart {
namespace {

constexpr platform::MessageIcon kNoIcon = platform::MessageIcon::kNone;

enum class FileRead : uint8_t { kRead, kMissing, kFailed };

/// The whole file. A read error ends the bytes where it happened; the reader then reports the file
/// as ending early.
FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileRead::kFailed;
  }
  bytes.clear();
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return FileRead::kRead;
}

}  // namespace

bool SaveConfig(platform::UserDialogs& dialogs, const PanelConfiguration& config) {
  const auto path =
      dialogs.SaveFileName("Save Config", kConfigFilter, kConfigExtension, kConfigInitialName);
  bool saved = false;
  if (path) {
    const std::vector<uint8_t> bytes = EncodeConfiguration(config);
    saved = platform::WriteFileAtomically(
                *path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                .ok();
  }
  dialogs.ShowMessage(saved ? kConfigSaved : kConfigSaveFailed, "", kNoIcon);
  return saved;
}

std::string IncompleteConfigReport(std::string_view missing_field) {
  return "Configuration loaded in part: the file ends before the " + std::string(missing_field) +
         ".";
}

ConfigLoadPlan LoadConfig(platform::UserDialogs& dialogs, const ConfigLoadContext& context,
                          const PanelConfiguration& current) {
  ConfigLoadPlan plan;
  if (!context.module_port_open) {
    dialogs.ShowMessage(kLoadNeedsPort, kLoadNeedsPortCaption, kNoIcon);
    return plan;
  }
  if (context.firmware_version == 0) plan.steps.push_back(ConfigLoadStep::kSendReset);

  const auto path = dialogs.OpenFileName("Load Config", kConfigFilter, kConfigExtension, "");
  if (!path) return plan;
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(*path, bytes)) {
    case FileRead::kMissing: dialogs.ShowMessage(kConfigMissing, "", kNoIcon); return plan;
    case FileRead::kFailed: dialogs.ShowMessage(kFileOpenFailed, "", kNoIcon); return plan;
    case FileRead::kRead: break;
  }

  PanelConfiguration loaded = current;
  const ConfigReadResult read = ReadConfiguration(bytes, loaded);
  plan.report =
      read.complete ? std::string(kConfigLoaded) : IncompleteConfigReport(read.missing_field);

  using enum ConfigLoadStep;
  plan.steps.push_back(kShowSettings);
  if (!loaded.patch_path.empty()) plan.steps.push_back(kLoadPatch);
  plan.steps.push_back(kShowNameAndPin);
  if (!context.has_eeprom) plan.steps.push_back(kSetLocalAddress);
  for (const ConfigLoadStep step : {kSetName, kSetPin, kEnableSpp, kEnableDunGw, kEnableVoiceGw,
                                    kEnableHeadset, kStoreClassOfDevice, kSetScanMode}) {
    plan.steps.push_back(step);
  }
  constexpr std::size_t kAudioGatewayRecord = 2;  // local port 3
  if (loaded.link_records[kAudioGatewayRecord].remote_port != 0) {
    plan.steps.push_back(kCheckUseStoredDevice);
  }
  plan.steps.push_back(kShowReport);
  plan.steps.push_back(kForceMaster);
  plan.configuration = std::move(loaded);
  return plan;
}

}  // namespace tarvo::smart
