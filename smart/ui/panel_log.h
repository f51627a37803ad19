#pragma once
// The control panel's log file: one text line, ending in CR LF, for every packet sent to or
// received from the module while "Save Log" is checked:
//   "<ms since the previous logged line>: \t" + every frame byte as "XX " + "\t - NAME, TypeWord"
// The time stamp is shared by both directions; the first line counts from the log object's
// creation, which is the program's start. Lines collect in a 4096-byte buffer that is written when
// full, at StopLog and at the end of the program.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/user_dialogs.h"

namespace tarvo::smart {

inline constexpr std::string_view kLogFilter = "Logfiles (*.txt)|*.txt|All Files (*.*)|*.*";
inline constexpr std::string_view kLogExtension = ".txt";
inline constexpr std::string_view kLogInitialName = "TVSmartlog.txt";
inline constexpr std::string_view kLogOpenFailed = "Failed to open file.";
inline constexpr std::string_view kLogNotStarted = "Failed to open logfile.";
inline constexpr std::string_view kLogWriteFailed = "Failed to write logfile.";
inline constexpr std::size_t kLogBufferSize = 4096;

/// One log line without its CR LF (shared by both writers and by tests).
void MakePanelLogLine(std::string& out, long long elapsed_ms, uint8_t type, uint8_t opcode,
                      std::span<const uint8_t> payload);

class PanelLog {
 public:
  PanelLog(platform::Clock& clock, platform::UserDialogs& dialogs);
  ~PanelLog();
  PanelLog(const PanelLog&) = delete;
  PanelLog& operator=(const PanelLog&) = delete;

  /// "Save Log" checked: asks for the file, creates it empty and turns logging on. On Cancel or a
  /// failure it shows the messages and returns false; the caller then unchecks the box.
  bool StartLog();
  /// "Save Log" unchecked: writes what is buffered and closes the file.
  void StopLog();
  /// Whether lines are being written. A write error turns logging off (after a message), so the
  /// panel unchecks "Save Log" when this turns false.
  bool IsOn() const { return file_.IsOpen(); }

  /// A packet the dispatcher has handled (a received frame always ends in 0x03).
  void LogReceivedPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload);
  /// A packet that was written to the module.
  void LogSentPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload);

 private:
  void LogPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload);
  void Write(std::string_view bytes);
  void Flush();

  platform::Clock& clock_;
  platform::UserDialogs& dialogs_;
  platform::AppendFile file_;
  platform::Millis last_line_;
  std::string line_;
  std::string buffer_;
};

}  // namespace tarvo::smart
