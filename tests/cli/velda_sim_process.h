#pragma once
// VeldaSim: velda-sim running as its own process on a fresh pty pair, for tests and benchmarks that
// drive programs against it. Its stdout is read all along (so it never blocks on a full pipe); the
// first line names the device.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarvo::testing {

class VeldaSim {
 public:
  /// Starts `binary` with `args` and waits up to 10 s for the device line. `with_stdin`: commands
  /// go in through Command(); else --no-stdin is added.
  VeldaSim(const std::string& binary, std::vector<std::string> args, bool with_stdin = false) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    int in[2] = {-1, -1};
    if (with_stdin && ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (with_stdin) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    args.insert(args.begin(), binary);
    if (!with_stdin) args.push_back("--no-stdin");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (with_stdin) {
      ::close(in[0]);
      stdin_ = in[1];
    }
    if (spawned != 0) {
      ::close(out[0]);
      if (stdin_ >= 0) ::close(stdin_);
      throw std::runtime_error("cannot start " + binary);
    }
    reader_ = std::thread([this, fd = out[0]] { Read(fd); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10),
                      [this] { return output_.find('\n') != std::string::npos || ended_; });
    const auto end = output_.find('\n');
    if (end != std::string::npos) device_ = output_.substr(0, end);
  }

  ~VeldaSim() { Stop(); }
  VeldaSim(const VeldaSim&) = delete;
  VeldaSim& operator=(const VeldaSim&) = delete;

  /// The pty path to connect to; empty when velda-sim did not start.
  const std::string& device() const { return device_; }

  /// Sends one stdin command (see docs/simulator.md); only with `with_stdin`.
  bool Command(const std::string& line) {
    const std::string text = line + "\n";
    return stdin_ >= 0 &&
           ::write(stdin_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  /// Ends velda-sim with SIGTERM and returns everything it printed.
  std::string Stop() {
    if (stdin_ >= 0) {
      ::close(stdin_);
      stdin_ = -1;
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  void Read(int fd) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        ended_ = true;
        changed_.notify_all();
        break;
      }
      output_.append(buffer, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
    ::close(fd);
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;
  std::string device_;
};

}  // namespace tarvo::testing
