#include "platform/data_dirs.h"

#include <system_error>

namespace tarvo::platform {

std::vector<std::filesystem::path> ShippedDataDirectories() {
  std::vector<std::filesystem::path> dirs;
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    dirs.push_back(program.parent_path().parent_path() / "share" / "tarvo");
    dirs.push_back(program.parent_path() / "data");
  }
#ifdef TARVO_SOURCE_DATA_DIR
  dirs.emplace_back(TARVO_SOURCE_DATA_DIR);
#endif
  return dirs;
}

std::optional<std::filesystem::path> FindShippedFile(std::string_view name) {
  for (const auto& dir : ShippedDataDirectories()) {
    std::error_code error;
    const auto path = dir / name;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

}  // namespace tarvo::platform
