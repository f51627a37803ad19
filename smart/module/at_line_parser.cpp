#include "smart/module/at_line_parser.h"

#include <algorithm>
#include <string_view>

namespace tarvo::smart {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

struct VocabularyEntry {
  std::string_view letters;  // an entry that ends in a carriage return includes it here
  uint8_t code;
  bool has_parameter;
};

// No entry is the beginning of another, so the first entry whose letters are all matched is the
// only one that can match.
constexpr VocabularyEntry kVocabulary[] = {
    {"ATA\r", 1, false},        {"ATD", 2, true},
    {"AT+CCWA=", 7, true},      {"AT+CHLD=", 9, true},
    {"AT+CHUP\r", 12, false},   {"AT+CIND?\r", 13, false},
    {"AT+CIND=?\r", 15, false}, {"AT+CLIP=", 17, true},
    {"AT+CMER=", 19, true},     {"AT+VTS=", 21, true},
    {"AT+BINP=", 22, true},     {"AT+BLDN\r", 24, false},
    {"AT+BVRA=", 25, true},     {"AT+NREC=0\r", 27, false},
    {"AT+VGM=", 28, true},      {"AT+VGS=", 30, true},
    {"AT+BRSF=", 33, true},     {"AT+CKPD=", 36, true},
    {"AT*", 37, true},          {"ERROR\r", 4, false},
    {"OK\r", 5, false},         {"RING\r", 6, false},
    {"NOCARRIER\r", 35, false}, {"+CMEERROR", 4, false},
    {"+CCWA:", 8, true},        {"+CHLD:", 11, true},
    {"+CIND:", 14, true},       {"+CLIP:", 18, true},
    {"+CIEV:", 20, true},       {"+BINP:", 23, true},
    {"+BVRA:", 26, true},       {"+VGM=", 29, true},
    {"+VGM:", 29, true},        {"+VGS=", 31, true},
    {"+VGS:", 31, true},        {"+BSIR:", 32, true},
    {"+BRSF:", 34, true},       {"*", 38, true},
};
constexpr std::size_t kEntryCount = std::size(kVocabulary);
static_assert(kEntryCount <= 64, "the candidates of a match are one 64-bit mask");

constexpr uint8_t Upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool CanStartEntry(uint8_t c) {
  const uint8_t upper = Upper(c);
  return std::any_of(std::begin(kVocabulary), std::end(kVocabulary),
                     [upper](const VocabularyEntry& e) { return e.letters[0] == upper; });
}

bool IsParameterEnd(uint8_t c) {
  return c == kCr || c == '"' || c == ')' || c == ',' || c == ';';
}

/// Index of the entry that `line` spells from `at`, with the position after it; nullopt-like
/// kEntryCount when the letters leave the vocabulary or the line ends first.
std::size_t MatchEntry(std::span<const uint8_t> line, std::size_t& at) {
  uint64_t candidates = (uint64_t{1} << kEntryCount) - 1;
  for (std::size_t i = 0; at + i < line.size(); ++i) {
    const uint8_t c = Upper(line[at + i]);
    for (std::size_t e = 0; e < kEntryCount; ++e) {
      const std::string_view letters = kVocabulary[e].letters;
      if ((candidates >> e & 1) == 0) continue;
      if (letters.size() <= i || static_cast<uint8_t>(letters[i]) != c) {
        candidates &= ~(uint64_t{1} << e);
      } else if (letters.size() == i + 1) {
        at += i + 1;
        return e;
      }
    }
    if (candidates == 0) break;
  }
  return kEntryCount;
}

/// One or two decimal digits; nullopt-like -1 for anything else.
int GainValue(std::span<const uint8_t> text) {
  if (text.empty() || text.size() > 2) return -1;
  int value = 0;
  for (const uint8_t c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

/// Where the next CR LF pair starts at or after `from`, or `end` when there is none.
std::size_t FindCrLf(std::span<const uint8_t> bytes, std::size_t from) {
  for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == kCr && bytes[i + 1] == kLf) return i;
  }
  return bytes.size();
}

}  // namespace

std::size_t AppendAtData(AtReceiveBuffer& buffer, std::span<const uint8_t> data) {
  std::size_t dropped = 0;
  if (data.size() > kAtReceiveBufferSize) {
    dropped = buffer.count + data.size() - kAtReceiveBufferSize;
    data = data.last(kAtReceiveBufferSize);
    buffer.count = 0;
  } else if (buffer.count + data.size() > kAtReceiveBufferSize) {
    const std::size_t excess = buffer.count + data.size() - kAtReceiveBufferSize;
    std::copy(buffer.bytes.begin() + static_cast<std::ptrdiff_t>(excess),
              buffer.bytes.begin() + buffer.count, buffer.bytes.begin());
    buffer.count = static_cast<uint16_t>(buffer.count - excess);
    dropped = excess;
  }
  std::copy(data.begin(), data.end(), buffer.bytes.begin() + buffer.count);
  buffer.count = static_cast<uint16_t>(buffer.count + data.size());
  return dropped;
}

void RecogniseAtLine(std::span<const uint8_t> line, AtLine& result) {
  result.recognised = false;
  result.code = 0;
  result.parameter_length = 0;
  result.value = 0;

  std::size_t at = 0;
  while (at < line.size() && !CanStartEntry(line[at])) ++at;
  const std::size_t entry = MatchEntry(line, at);
  if (entry == kEntryCount) return;
  const VocabularyEntry& matched = kVocabulary[entry];
  if (!matched.has_parameter) {
    result.code = matched.code;
    result.recognised = true;
    return;
  }

  while (at < line.size() && (line[at] == '"' || line[at] == '(')) ++at;
  std::size_t end = at;
  while (end < line.size() && !IsParameterEnd(line[end])) ++end;
  if (end == line.size()) return;
  const auto parameter = line.subspan(at, end - at);

  if (matched.code >= kAtMicrophoneGainCommand && matched.code <= kAtSpeakerGainResult) {
    const int value = GainValue(parameter);
    if (value < 0) return;
    result.value = static_cast<uint8_t>(value);
  } else if (matched.code == kAtKeypad && parameter.size() > kAtParameterSize) {
    return;  // the machine must see the key code whole or not at all
  }
  const std::size_t kept = std::min(parameter.size(), kAtParameterSize);
  std::copy_n(parameter.begin(), kept, result.parameter.begin());
  result.parameter_length = static_cast<uint16_t>(parameter.size());
  result.code = matched.code;
  result.recognised = true;
}

AtLine ParseAtLine(AtReceiveBuffer& buffer, AtMode mode) {
  AtLine result;
  const std::span<const uint8_t> held = buffer.Held();
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the line's carriage return
  std::size_t consumed = 0;
  if (mode == AtMode::kCommand) {
    const auto cr = std::find(held.begin(), held.end(), kCr);
    if (cr == held.end()) return result;
    end = static_cast<std::size_t>(cr - held.begin()) + 1;
    consumed = end;
  } else {
    const std::size_t opening = FindCrLf(held, 0);
    if (opening == held.size()) return result;
    begin = opening + 2;
    const std::size_t closing = FindCrLf(held, begin);
    if (closing == held.size()) return result;
    end = closing + 1;
    consumed = closing + 2;
  }

  const auto line = held.subspan(begin, end - begin);
  std::copy(line.begin(), line.end(), result.line.begin());
  result.line_length = static_cast<uint16_t>(line.size());
  result.line_found = true;
  std::copy(buffer.bytes.begin() + static_cast<std::ptrdiff_t>(consumed),
            buffer.bytes.begin() + buffer.count, buffer.bytes.begin());
  buffer.count = static_cast<uint16_t>(buffer.count - consumed);
  RecogniseAtLine(result.Line(), result);
  return result;
}

}  // namespace tarvo::smart
