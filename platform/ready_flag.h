#pragma once
// ReadyFlag: a descriptor that polls readable while a flag is raised, for lines whose input is
// gathered by a thread of their own (the socket itself is drained by that thread, so its readiness
// says nothing to the caller). Level-triggered like a tty: raised, it stays readable until lowered.
// Not thread-safe by itself; the owner raises and lowers it under its own lock.

namespace tarvo::platform {

class ReadyFlag {
 public:
  ReadyFlag() = default;
  ReadyFlag(const ReadyFlag&) = delete;
  ReadyFlag& operator=(const ReadyFlag&) = delete;
  ~ReadyFlag() { Close(); }

  /// Creates the descriptor, lowered; false (errno set) when it cannot.
  bool Open();
  void Close();
  /// -1 while closed.
  int Handle() const { return fd_; }
  void Set(bool raised);
  bool Raised() const { return raised_; }

 private:
  int fd_ = -1;
  bool raised_ = false;
};

}  // namespace tarvo::platform
