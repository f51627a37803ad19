#pragma once
// TrafficLog: the lines of the "Transport Layer log", newest first, at most 501 of them, with the
// ASCII log file "TarvoVezazodir.log" and the binary receive file. The list view only shows what
// this holds; all rules (raw line format, interpretation, file failures, copy keys) live here.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/user_dialogs.h"
#include "proto/receive_framer.h"
#include "vezazodir/main/packet_interpreter.h"

namespace tarvo::vezazodir {

inline constexpr std::size_t kLogLineLimit = 501;
inline constexpr std::string_view kAsciiLogFileName = "TarvoVezazodir.log";
inline constexpr std::string_view kRxRawPrefix = "Rx(RAW):  ";
inline constexpr std::string_view kTxRawPrefix = "Tx(RAW):  ";

/// Appends `prefix` and the bytes as upper-case hex pairs separated by ",".
void AppendRawLine(std::string& out, std::string_view prefix, std::span<const uint8_t> bytes);

/// The line shown for a received item: decoded when it is a frame and `interpreter` (null when
/// interpretation is off) can decode it, else raw. `out` is replaced.
void MakeRxLine(std::string& out, std::span<const uint8_t> bytes, proto::ItemKind kind,
                PacketInterpreter* interpreter);
/// The line shown for a sent packet, well formed or not. `out` is replaced.
void MakeTxLine(std::string& out, std::span<const uint8_t> bytes, PacketInterpreter* interpreter);

class TrafficLog {
 public:
  explicit TrafficLog(platform::UserDialogs& dialogs) : dialogs_(dialogs) {}

  void SetInterpreter(PacketInterpreter* interpreter) { interpreter_ = interpreter; }
  void SetInterpretTraffic(bool on) { interpret_ = on; }
  bool InterpretTraffic() const { return interpret_; }

  /// Called after every change of the lines (added, cleared).
  void SetLinesChanged(std::function<void()> callback) { lines_changed_ = std::move(callback); }
  /// Called with every line as it is added (the CLI prints them).
  void SetLineAdded(std::function<void(std::string_view)> callback) {
    line_added_ = std::move(callback);
  }

  void LogLine(std::string_view text);
  void LogRx(std::span<const uint8_t> bytes, proto::ItemKind kind);
  void LogTx(std::span<const uint8_t> bytes);

  /// "&Clear log": the lines only; the files stay as they are.
  void Clear();
  std::size_t size() const { return count_; }
  /// Line `index`, 0 = newest (top of the list).
  const std::string& Line(std::size_t index) const;
  /// Lines ever added, so a view can tell how many arrived since it last looked.
  uint64_t TotalAdded() const { return total_added_; }

  /// "&Save log to file (ASCII)" checked or unchecked; `directory` is where the file goes (the
  /// working directory in the program). Returns the new check state.
  bool SetAsciiLog(bool on, const std::string& directory = ".");
  bool AsciiLogOn() const { return ascii_.IsOpen(); }
  /// "S&ave Rx data in binary file" checked or unchecked (asks for the file). Returns the new
  /// state.
  bool SetBinaryRxFile(bool on);
  bool BinaryRxOn() const { return binary_.IsOpen(); }
  /// Closes both files (program end).
  void CloseFiles();

  /// Ctrl+C / Ctrl+Insert on line `index` (-1 when none is selected). True when it copied.
  bool CopyLine(int index, platform::Clipboard& clipboard) const;
  /// Ctrl+A: every line, newest first, each followed by CR LF.
  void CopyAll(platform::Clipboard& clipboard) const;

 private:
  void WriteFailed(platform::AppendFile& file, int error);

  platform::UserDialogs& dialogs_;
  PacketInterpreter* interpreter_ = nullptr;
  bool interpret_ = true;
  std::function<void()> lines_changed_;
  std::function<void(std::string_view)> line_added_;

  // A ring of line buffers: the strings keep their capacity, so a steady stream of lines does not
  // allocate once the ring has been round.
  std::array<std::string, kLogLineLimit> lines_;
  std::size_t newest_ = 0;  // ring index of line 0
  std::size_t count_ = 0;
  uint64_t total_added_ = 0;
  std::string scratch_;      // a line with its CR LF, for the ASCII file
  std::string line_buffer_;  // the line being made (raw or decoded)

  platform::AppendFile ascii_;
  platform::AppendFile binary_;
};

}  // namespace tarvo::vezazodir
