#include "platform/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>

#include "platform/atomic_file.h"

namespace tarvo::platform {
namespace {

// A settings file is a few hundred bytes; anything this large is not one (or is /dev/zero).
constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\v\f\r";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

/// Text safe to put inside one line, trimmed as a reader would trim it.
std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return std::string(Trim(line));
}

}  // namespace

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  const std::string_view content = Trim(text);
  if (content.empty() || content.front() == ';' || content.front() == '#') {
    // blank or comment
  } else if (content.front() == '[') {
    if (const std::size_t close = content.find(']'); close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = Trim(content.substr(1, close - 1));
    }
  } else if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
    const std::string_view key = Trim(content.substr(0, equals));
    if (!key.empty()) {
      line.kind = LineKind::kEntry;
      line.name = key;
      line.value = Trim(content.substr(equals + 1));
    }
  }
  line.text = std::move(text);
  return line;
}

template <typename Visit>
void IniFile::ForEachEntry(std::string_view section, Visit visit) const {
  bool inside = false;  // keys above the first section belong to none
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kSection) {
      inside = SameName(line.name, section);
    } else if (inside && line.kind == LineKind::kEntry) {
      visit(i);
    }
  }
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ini.lines_.push_back(ParseLine(std::string(line)));
  }
  return ini;
}

std::optional<IniFile> IniFile::Load(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  std::array<char, 4096> buffer;
  bool ok = true;
  for (;;) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      break;
    }
    if (text.size() + static_cast<std::size_t>(count) > kMaxFileSize) {
      ok = false;
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  close(fd);
  if (!ok) return std::nullopt;
  return Parse(text);
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const Line* found = nullptr;
  ForEachEntry(Trim(section), [&](std::size_t i) {
    if (found == nullptr && SameName(lines_[i].name, Trim(key))) found = &lines_[i];
  });
  if (found == nullptr) return std::nullopt;
  return found->value;
}

int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const std::optional<std::string> text = Get(section, key);
  if (!text) return fallback;
  int value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  return error == std::errc() && stop == end ? value : fallback;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string clean_section = OneLine(section);
  const std::string clean_key = OneLine(key);
  const std::string clean_value = OneLine(value);
  std::optional<std::size_t> existing;
  ForEachEntry(clean_section, [&](std::size_t i) {
    if (!existing && SameName(lines_[i].name, clean_key)) existing = i;
  });
  if (existing) {
    Line& line = lines_[*existing];
    // An unchanged value keeps its line exactly as it was written.
    if (line.value != clean_value) line = ParseLine(line.name + "=" + clean_value);
    return;
  }
  Line entry = ParseLine(clean_key + "=" + clean_value);
  const auto header = std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.kind == LineKind::kSection && SameName(line.name, clean_section);
  });
  if (header == lines_.end()) {
    lines_.push_back(ParseLine("[" + clean_section + "]"));
    lines_.push_back(std::move(entry));
    return;
  }
  // Right after the section's last key, so comments and blank lines that lead into the next
  // section stay in front of it.
  auto last = header;
  for (auto it = header + 1; it != lines_.end() && it->kind != LineKind::kSection; ++it) {
    if (it->kind == LineKind::kEntry) last = it;
  }
  lines_.insert(last + 1, std::move(entry));
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
  std::vector<std::size_t> doomed;
  ForEachEntry(Trim(section), [&](std::size_t i) {
    if (SameName(lines_[i].name, Trim(key))) doomed.push_back(i);
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  return !doomed.empty();
}

std::string IniFile::Serialize() const {
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + 1;
  std::string text;
  text.reserve(size);
  for (const Line& line : lines_) {
    text += line.text;
    text += '\n';
  }
  return text;
}

SerialStatus IniFile::Save(const std::string& path) const {
  return WriteFileAtomically(path, Serialize());
}

}  // namespace tarvo::platform
