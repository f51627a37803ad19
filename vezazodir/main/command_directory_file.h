#pragma once
// The command directory file ("commands.dir"): lines ended by CR LF, each item an entry that
// starts with a "#" line, then its name between double quotes, then its bytes (upper-case hex
// pairs separated by ",") or "{" for a folder. The reader takes more than the writer makes:
// LF-only line ends, "%" comment lines, text after the bytes, lines it does not understand.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/user_dialogs.h"
#include "vezazodir/main/command_tree.h"

namespace tarvo::vezazodir {

inline constexpr std::size_t kMaxDirectoryLine = 1023;  // characters, without the line end
inline constexpr std::size_t kMaxStoredName = 256;      // bytes of a name the file keeps

struct DirectoryReadResult {
  bool ok = true;
  /// The line (counted from 1, comments included) where reading stopped with an error.
  std::size_t error_line = 0;
};

/// Appends the items of `text` to `tree`. On an error, reading stops at that line; the items read
/// before it stay in the tree. A line longer than 1023 characters is an error.
DirectoryReadResult ReadCommandDirectory(std::string_view text, CommandTree& tree);

/// The file's text for `tree`, as the workbench saves it. A name is written with at most 256
/// bytes (all the reader keeps; a UTF-8 character is not cut) and line breaks turned into spaces.
std::string WriteCommandDirectory(const CommandTree& tree);

/// "Error in <file>, line: <n>".
std::string DirectoryErrorMessage(std::string_view file_name, std::size_t line);

enum class DirectoryLoad : uint8_t { kLoaded, kSyntaxError, kUnreadable };

/// Reads the file `file_name` into `tree` (appending). An unreadable file shows "Could not read
/// Command Directory file: <file>", a syntax error "Error in <file>, line: <n>" (caption
/// "Error"); the items before the error stay in the tree.
DirectoryLoad LoadDirectoryFile(const std::string& file_name, CommandTree& tree,
                                platform::UserDialogs& dialogs);
/// Writes `tree` to `file_name` atomically; false after "Could not create Command Directory
/// file: <file>".
bool SaveDirectoryFile(const std::string& file_name, const CommandTree& tree,
                       platform::UserDialogs& dialogs);

}  // namespace tarvo::vezazodir
