#include "platform/port_holder.h"

#include <array>
#include <cerrno>
#include <charconv>

#include <fmt/format.h>

#include "platform/uucp_lock.h"

namespace tarvo::platform {
namespace {

enum class Holding { kNone, kOpen, kLocked };

// How `pid` holds the device: any descriptor open on it, and whether that descriptor carries the
// flock (shown in its fdinfo), which singles out the real user over a pty's keep-alive descriptor.
Holding HoldingOf(SysCalls& sys, pid_t pid, const std::string& device_path) {
  const std::string fd_folder = fmt::format("/proc/{}/fd", pid);
  std::array<char, 4096> target{};
  Holding holding = Holding::kNone;
  for (const std::string& fd : sys.list_directory(fd_folder.c_str())) {
    const std::string link = fd_folder + "/" + fd;
    const ssize_t n = sys.readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size() ||
        device_path != std::string_view(target.data(), static_cast<std::size_t>(n))) {
      continue;
    }
    holding = Holding::kOpen;
    const std::optional<std::string> info =
        ReadSmallFile(sys, fmt::format("/proc/{}/fdinfo/{}", pid, fd));
    if (info && info->find("FLOCK") != std::string::npos) {
      return Holding::kLocked;
    }
  }
  return holding;
}

}  // namespace

std::optional<pid_t> ParsePid(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

bool ProcessExists(SysCalls& sys, pid_t pid) {
  return sys.kill(pid, 0) == 0 || errno == EPERM;
}

std::string DescribeProcess(SysCalls& sys, pid_t pid) {
  std::optional<std::string> name = ReadSmallFile(sys, fmt::format("/proc/{}/comm", pid), 64);
  while (name && !name->empty() && (name->back() == '\n' || name->back() == '\r')) {
    name->pop_back();
  }
  if (!name || name->empty()) {
    return fmt::format("pid {}", pid);
  }
  return fmt::format("{} (pid {})", *name, pid);
}

std::optional<pid_t> FindProcessWithDeviceOpen(SysCalls& sys, const std::string& device_path) {
  std::optional<pid_t> first_open;
  for (const std::string& entry : sys.list_directory("/proc")) {
    const std::optional<pid_t> pid = ParsePid(entry);
    if (!pid) {
      continue;
    }
    const Holding holding = HoldingOf(sys, *pid, device_path);
    if (holding == Holding::kLocked) {
      return pid;
    }
    if (holding == Holding::kOpen && !first_open) {
      first_open = pid;
    }
  }
  return first_open;
}

std::string DescribeHolder(SysCalls& sys, const std::string& device_path) {
  for (const char* folder : kLockFolders) {
    const std::string lock_path = fmt::format("{}/{}", folder, UucpLockName(device_path));
    const std::optional<std::string> text = ReadSmallFile(sys, lock_path, 64);
    const std::optional<pid_t> pid = text ? ParsePid(*text) : std::nullopt;
    if (pid && ProcessExists(sys, *pid)) {
      return DescribeProcess(sys, *pid);
    }
  }
  const std::optional<pid_t> pid = FindProcessWithDeviceOpen(sys, device_path);
  return pid ? DescribeProcess(sys, *pid) : std::string();
}

}  // namespace tarvo::platform
