#include "vezazodir/main/program_version.h"

namespace tarvo::vezazodir {

std::optional<std::string> ProgramVersion() {
#ifdef TARVO_VERSION
  return std::string(TARVO_VERSION);
#else
  return std::nullopt;
#endif
}

std::string VersionText(const std::optional<std::string>& version) {
  return version ? *version : std::string(kUnknownVersion);
}

std::string MainWindowCaption(const std::optional<std::string>& version) {
  return std::string(kMainWindowTitle) + "    Version: " + VersionText(version);
}

}  // namespace tarvo::vezazodir
