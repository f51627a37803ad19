#include "vezazodir/defs/definition_loader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "vezazodir/defs/line_cursor.h"

namespace tarvo::vezazodir {
namespace {

using platform::MessageIcon;

constexpr std::string_view kCaption = "Error";
// The line buffer of the format holds 255 bytes with the terminating zero.
constexpr std::size_t kMaxLineLength = 254;
constexpr std::size_t kMaxNameLength = 100;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct QuotedName {
  std::string text;
  bool show_as_text = false;
};

// The name starts after the first double quote of the line, wherever the cursor is.
std::optional<QuotedName> FindQuotedName(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(open + 1);
  const std::size_t close = rest.find('"');
  QuotedName name;
  name.text = std::string(rest.substr(0, std::min({close, rest.size(), kMaxNameLength})));
  name.show_as_text = close != std::string_view::npos && rest.substr(close + 1, 2) == ",T";
  return name;
}

class Loader {
 public:
  Loader(DefinitionKind kind, platform::UserDialogs& dialogs) : set_(kind), dialogs_(dialogs) {}

  DefinitionSet Run(std::string_view text) {
    std::size_t line_number = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_number;
      if (!ReadLine(line)) {
        dialogs_.ShowMessage("Error in " + std::string(DefinitionFileName(set_.kind())) +
                                 ", line: " + std::to_string(line_number),
                             kCaption, MessageIcon::kNone);
        break;
      }
    }
    return std::move(set_);
  }

 private:
  enum class State { Idle, Header, Parameters, Members };

  // False on a syntax error.
  bool ReadLine(std::string_view line) {
    if (line.find('%') != std::string_view::npos) return true;
    if (line.find('#') != std::string_view::npos) {
      state_ = State::Header;
      return true;
    }
    if (state_ == State::Idle) return true;
    if (line.size() > kMaxLineLength) return false;
    switch (state_) {
      case State::Header: return ReadHeader(line);
      case State::Parameters: return ReadParameter(line);
      case State::Members: return ReadMember(line);
      case State::Idle: break;
    }
    return true;
  }

  bool ReadHeader(std::string_view line) {
    LineCursor cursor(line);
    const std::optional<uint8_t> type = cursor.HexByte();
    if (!type || !cursor.Accept(',')) return false;
    const std::optional<uint8_t> opcode = cursor.HexByte();
    if (!opcode || !cursor.Accept(',')) return false;
    definition_ = &set_.Append(*type, *opcode);
    state_ = State::Parameters;
    std::optional<QuotedName> name = FindQuotedName(line);
    if (!name) return false;
    definition_->name = std::move(name->text);
    return true;
  }

  bool ReadParameter(std::string_view line) {
    LineCursor cursor(line);
    cursor.SkipSpaces();
    if (cursor.AtEnd()) return true;
    if (cursor.Peek() == 'S') {
      structure_ = &definition_->parameters.emplace_back();
      structure_->kind = ParameterKind::Structure;
      state_ = State::Members;
      return true;
    }
    return ReadField(cursor, line, definition_->parameters.emplace_back(), false);
  }

  bool ReadMember(std::string_view line) {
    LineCursor cursor(line);
    cursor.SkipSpaces();
    if (cursor.Accept('{')) return true;
    if (cursor.Accept('}')) {
      state_ = State::Parameters;
      return true;
    }
    return ReadField(cursor, line, structure_->members.emplace_back(), true);
  }

  // The kind letter or size digits, the comma and the quoted name of a parameter or member that has
  // already been appended to its chain.
  static bool ReadField(LineCursor& cursor, std::string_view line, ParameterDefinition& field,
                        bool member) {
    if (cursor.Accept('V')) {
      field.kind = ParameterKind::ByteLengthPrefixed;
    } else if (cursor.Accept('W')) {
      field.kind = ParameterKind::WordLengthPrefixed;
    } else {
      const std::optional<uint8_t> size = cursor.HexByte();
      if (!size) return false;
      field.size = *size;
    }
    if (member && (cursor.Peek() == '{' || cursor.Peek() == '}')) return true;
    if (!cursor.Accept(',')) return false;
    std::optional<QuotedName> name = FindQuotedName(line);
    if (!name) return false;
    field.name = std::move(name->text);
    field.show_as_text = name->show_as_text;
    return true;
  }

  DefinitionSet set_;
  platform::UserDialogs& dialogs_;
  State state_ = State::Idle;
  // Both point at the last record of their chain; nothing is appended to that chain while they are
  // in use (a new definition replaces definition_, and the block ends before another parameter).
  PacketDefinition* definition_ = nullptr;    // in Parameters and Members
  ParameterDefinition* structure_ = nullptr;  // in Members
};

std::string_view KindWord(DefinitionKind kind) {
  return kind == DefinitionKind::kCommand ? "Command" : "Event";
}

}  // namespace

std::string_view DefinitionFileName(DefinitionKind kind) {
  return kind == DefinitionKind::kCommand ? "Command.def" : "Event.def";
}

DefinitionSet LoadDefinitionsFromText(std::string_view text, DefinitionKind kind,
                                      platform::UserDialogs& dialogs) {
  return Loader(kind, dialogs).Run(text);
}

std::optional<DefinitionSet> LoadDefinitions(const std::filesystem::path& file, DefinitionKind kind,
                                             platform::UserDialogs& dialogs) {
  std::string text;
  bool readable = false;
  // A folder opens on Linux and fails only on the first read, so the read error counts too.
  if (const std::unique_ptr<std::FILE, FileCloser> stream{std::fopen(file.c_str(), "rb")}) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0) text.append(chunk, got);
    readable = std::ferror(stream.get()) == 0;
  }
  if (!readable) {
    dialogs.ShowMessage("Could not read " + std::string(KindWord(kind)) +
                            " definition file: " + std::string(DefinitionFileName(kind)),
                        kCaption, MessageIcon::kNone);
    return std::nullopt;
  }
  return LoadDefinitionsFromText(text, kind, dialogs);
}

void UnloadDefinitions(DefinitionSet& set, platform::UserDialogs& dialogs) {
  const auto empty_structure = [](const ParameterDefinition& parameter) {
    return parameter.kind == ParameterKind::Structure && parameter.members.empty();
  };
  for (const PacketDefinition& definition : set.definitions()) {
    if (std::any_of(definition.parameters.begin(), definition.parameters.end(), empty_structure)) {
      dialogs.ShowMessage(set.kind() == DefinitionKind::kCommand ? "Error while unloading commands"
                                                                 : "Error while unloading events",
                          kCaption, MessageIcon::kError);
      break;
    }
  }
  set.Clear();
}

}  // namespace tarvo::vezazodir
