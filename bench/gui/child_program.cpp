/*
 * Spawns a benchmark child with posix_spawn, its stdout on a close-on-exec pipe and its stderr on
 * /dev/null, and keeps its pid, the pipe's read end and the spawn time. WaitShown reads the pipe
 * into text_ until a whole "shown" line arrives and turns the child's stamp into milliseconds
 * since the spawn. CpuSeconds sums the child's thread run times from /proc, and Stop, also run by
 * the destructor, reaps the child and closes the pipe. When spawning fails, pid_ and out_ stay -1,
 * so started() is false and the other calls return nothing.
 */
#include "bench/gui/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tarvo::bench {
namespace {

// The same steady clock the child uses for its "shown" stamp, so the two can be subtracted.
double NowNs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  int out[2];
  // O_CLOEXEC keeps both ends out of the child; it gets the write end only as its stdout through
  // the dup2 below.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Taken just before the spawn, so Shown.ms includes the cost of spawning.
  started_ns_ = NowNs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return;
  }
  pid_ = pid;
  out_ = out[0];
}

ChildProgram::~ChildProgram() {
  Stop();
}

std::optional<Shown> ChildProgram::WaitShown() {
  if (out_ < 0) return std::nullopt;
  std::size_t at = std::string::npos;
  char buffer[256];
  // Loops until "shown " is found and a newline follows it, so a line split across reads is
  // completed first.
  while ((at = text_.find("shown ")) == std::string::npos ||
         text_.find('\n', at) == std::string::npos) {
    const ssize_t got = ::read(out_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    text_.append(buffer, static_cast<std::size_t>(got));
  }
  // Skips the six characters of "shown "; "shown 123 776x447" gives 123, 776, 'x' and 447.
  std::istringstream line(text_.substr(at + 6));
  long long shown_ns = 0;
  char x = 0;
  Shown shown;
  line >> shown_ns >> shown.width >> x >> shown.height;
  shown.ms = (static_cast<double>(shown_ns) - started_ns_) / 1e6;
  return shown;
}

std::optional<double> ChildProgram::CpuSeconds() const {
  if (pid_ <= 0) return std::nullopt;
  // Every thread's run time in nanoseconds (the first field of its schedstat): finer than the
  // clock ticks of /proc/PID/stat, which would round a 10 s idle run to whole 10 ms steps.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  double ns = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long run_ns = 0;
    if (schedstat >> run_ns) {
      ns += static_cast<double>(run_ns);
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return ns / 1e9;
}

void ChildProgram::Stop() {
  if (pid_ > 0) {
    int status = 0;
    // With WNOHANG, 0 means the child still runs; a child that already exited is reaped by this
    // call.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (out_ >= 0) {
    ::close(out_);
    out_ = -1;
  }
}

}  // namespace tarvo::bench
