#include "vezazodir/main/command_directory_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"

#include "vezazodir/main/hex_pair.h"

namespace tarvo::vezazodir {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string_view SkipSpaces(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : line.substr(first);
}

// At most 256 bytes of `name`, not cutting a UTF-8 character in two.
std::string_view StoredName(std::string_view name) {
  if (name.size() <= kMaxStoredName) return name;
  std::size_t end = kMaxStoredName;
  while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The name between the first double quote and the next (or the line's end), at most 256
// characters; nullopt when there is no double quote or the name is empty.
std::optional<std::string> ReadName(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(open + 1);
  name = name.substr(0, name.find('"'));
  if (name.empty()) return std::nullopt;
  return std::string(StoredName(name));
}

// Hex pairs, each followed by "," and the next pair or by anything else, which ends the list.
std::optional<std::vector<uint8_t>> ReadBytes(std::string_view line) {
  std::vector<uint8_t> bytes;
  std::string_view rest = SkipSpaces(line);
  if (rest.empty()) return bytes;
  while (bytes.size() < kMaxCommandBytes) {
    const auto value = ParseHexPair(rest);
    if (!value) return std::nullopt;
    bytes.push_back(*value);
    if (rest.size() < 3 || rest[2] != ',') break;
    rest.remove_prefix(3);
  }
  return bytes;
}

class DirectoryReader {
 public:
  explicit DirectoryReader(CommandTree& tree) : tree_(tree) {}

  // False when the line is an error.
  bool Line(std::string_view line) {
    if (line.size() > kMaxDirectoryLine) return false;
    if (line.find('%') != std::string_view::npos) return true;
    if (line.find('#') != std::string_view::npos) {
      expect_ = Expect::kName;
      return true;
    }
    switch (expect_) {
      case Expect::kNothing: return true;
      case Expect::kName: return NameLine(line);
      case Expect::kBody: return BodyLine(line);
    }
    return true;
  }

 private:
  enum class Expect : uint8_t { kNothing, kName, kBody };

  bool NameLine(std::string_view line) {
    expect_ = Expect::kNothing;
    if (folder_ != nullptr && SkipSpaces(line).starts_with('}')) {
      folder_ = nullptr;
      return true;
    }
    auto name = ReadName(line);
    if (!name) return false;
    name_ = std::move(*name);
    expect_ = Expect::kBody;
    return true;
  }

  bool BodyLine(std::string_view line) {
    expect_ = Expect::kNothing;
    if (folder_ == nullptr && SkipSpaces(line).starts_with('{')) {
      folder_ = tree_.Append(nullptr, ItemKind::kFolder, std::move(name_));
      return true;
    }
    auto bytes = ReadBytes(line);
    if (!bytes) return false;
    tree_.Append(folder_, ItemKind::kCommand, std::move(name_), std::move(*bytes));
    return true;
  }

  CommandTree& tree_;
  Expect expect_ = Expect::kNothing;
  DirectoryItem* folder_ = nullptr;  // the open folder
  std::string name_;
};

void AppendName(std::string& out, const std::string& name) {
  out.push_back('"');
  for (const char c : StoredName(name)) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  out.push_back('"');
}

void AppendBytes(std::string& out, const std::vector<uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append(HexByte(bytes[i]));
  }
}

void AppendLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kLineEnd);
}

std::optional<std::string> ReadWholeFile(const std::string& file_name) {
  std::error_code error;
  if (std::filesystem::is_directory(file_name, error)) return std::nullopt;  // opens, never reads
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

DirectoryReadResult ReadCommandDirectory(std::string_view text, CommandTree& tree) {
  DirectoryReader reader(tree);
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!reader.Line(line)) return {false, number};
  }
  return {};
}

std::string WriteCommandDirectory(const CommandTree& tree) {
  std::string out;
  bool folder_open = false;
  for (std::size_t row = 0; row < tree.TopCount(); ++row) {
    const DirectoryItem& item = *tree.Top(row);
    if (folder_open) {
      AppendLine(out, "#");
      AppendLine(out, "}");
      folder_open = false;
    }
    AppendLine(out, "#");
    AppendName(out, item.name());
    out.append(kLineEnd);
    if (!item.IsFolder()) {
      AppendBytes(out, item.bytes());
      out.append(kLineEnd);
      continue;
    }
    AppendLine(out, "{");
    folder_open = true;
    for (std::size_t child = 0; child < item.ChildCount(); ++child) {
      const DirectoryItem& command = *item.Child(child);
      AppendLine(out, "  #");
      out.append("  ");
      AppendName(out, command.name());
      out.append(kLineEnd);
      out.append("  ");
      AppendBytes(out, command.bytes());
      out.append(kLineEnd);
    }
  }
  if (folder_open) AppendLine(out, "}");
  return out;
}

std::string DirectoryErrorMessage(std::string_view file_name, std::size_t line) {
  return "Error in " + std::string(file_name) + ", line: " + std::to_string(line);
}

DirectoryLoad LoadDirectoryFile(const std::string& file_name, CommandTree& tree,
                                platform::UserDialogs& dialogs) {
  const auto text = ReadWholeFile(file_name);
  if (!text) {
    dialogs.ShowMessage("Could not read Command Directory file: " + file_name, "Error",
                        platform::MessageIcon::kNone);
    return DirectoryLoad::kUnreadable;
  }
  const DirectoryReadResult result = ReadCommandDirectory(*text, tree);
  if (result.ok) return DirectoryLoad::kLoaded;
  dialogs.ShowMessage(DirectoryErrorMessage(file_name, result.error_line), "Error",
                      platform::MessageIcon::kNone);
  return DirectoryLoad::kSyntaxError;
}

bool SaveDirectoryFile(const std::string& file_name, const CommandTree& tree,
                       platform::UserDialogs& dialogs) {
  if (platform::WriteFileAtomically(file_name, WriteCommandDirectory(tree))) return true;
  dialogs.ShowMessage("Could not create Command Directory file: " + file_name, "Error",
                      platform::MessageIcon::kNone);
  return false;
}

}  // namespace tarvo::vezazodir
