#include "sim/runner/control_command.h"

#include <sstream>

#include "proto/frame.h"
#include "sim/model/number_text.h"

namespace tarvo::sim {

const char* const kControlHelp =
    "commands (one per line on stdin):\n"
    "  frame TYPE OPCODE [HEX]    send a frame to the host; TYPE R, C, i, r or a number;\n"
    "                             OPCODE a name or number; e.g. frame i VELDA_READY 04 30 32 31 "
    "32\n"
    "  raw HEX                    send raw bytes to the host, e.g. raw 02 43 00\n"
    "  break                      the host sent a break (a pty cannot carry one)\n"
    "  incoming ADDRESS PORT CH   a remote device opens a link from its channel CH to local PORT\n"
    "  release PORT               the remote device closes the link on local PORT\n"
    "  data PORT TEXT             the remote device on PORT sends TEXT (escapes \\r \\n \\t \\\\ "
    "\\xHH)\n"
    "  drop ADDRESS               the device goes out of range (its links end)\n"
    "  appear ADDRESS             the device comes back into range\n"
    "  audio ADDRESS | audio off  the remote device opens or closes the audio link\n"
    "  fault KIND [OPCODE] [VALUE] [COUNT]\n"
    "                             status OPCODE STATUS | silent OPCODE | delay OPCODE MS |\n"
    "                             corrupt-checksum OPCODE | corrupt-end OPCODE | auth-fail |\n"
    "                             sco-fail STATUS; OPCODE may be any\n"
    "  fault clear | faults       drop all fault rules | list them\n"
    "  noise N                    send N random bytes to the host\n"
    "  flood N [SIZE]             send N SPP_INCOMING_DATA frames of SIZE payload bytes (333)\n"
    "                             as fast as the line takes them\n"
    "  sink on | sink off         raw sink mode: swallow and count every byte from the host\n"
    "  remote PORT WORDS...       tell the remote device on PORT to act (see its behaviour):\n"
    "  ring PORT                  ... an audio gateway rings\n"
    "  button PORT                ... a headset presses its button\n"
    "  gain PORT speaker|mic N    ... a headset or audio gateway changes a gain (0 to 15)\n"
    "  record PORT FILE           ... a sink writes what it gets from now on to FILE\n"
    "  send PORT FILE | send PORT pattern N   ... a source or dial-up client sends data\n"
    "  state                      print the module's state\n"
    "  power                      switch the module off and on\n"
    "  quit                       end velda-sim\n";

namespace {

using Kind = ControlCommand::Kind;

std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The text after the first `n` words, leading blanks removed.
std::string_view After(std::string_view line, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t word = 0; word < n; ++word) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    if (at == std::string_view::npos) return {};
  }
  at = line.find_first_not_of(" \t", at);
  return at == std::string_view::npos ? std::string_view{} : line.substr(at);
}

std::optional<uint8_t> ParseType(std::string_view text) {
  if (text == "R") return static_cast<uint8_t>(proto::PacketType::kRequest);
  if (text == "C") return static_cast<uint8_t>(proto::PacketType::kConfirm);
  if (text == "i") return static_cast<uint8_t>(proto::PacketType::kIndication);
  if (text == "r") return static_cast<uint8_t>(proto::PacketType::kResponse);
  if (auto number = ParseNumber(text, 0xFF)) return static_cast<uint8_t>(*number);
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> Unescape(std::string_view text) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes.push_back(static_cast<uint8_t>(text[i]));
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'r': bytes.push_back('\r'); break;
      case 'n': bytes.push_back('\n'); break;
      case 't': bytes.push_back('\t'); break;
      case '\\': bytes.push_back('\\'); break;
      case 'x': {
        if (text.size() - i < 3) return std::nullopt;
        const int high = proto::HexDigitValue(text[i + 1]);
        const int low = proto::HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return bytes;
}

std::variant<ControlCommand, std::string> ParseControlCommand(std::string_view line) {
  const std::vector<std::string> w = Words(line);
  ControlCommand c;
  if (w.empty() || w[0][0] == '#') return c;
  const std::string& verb = w[0];
  auto want = [&](std::size_t min, std::size_t max) { return w.size() >= min && w.size() <= max; };
  auto port = [&](const std::string& text) -> std::optional<uint8_t> {
    const auto value = ParseNumber(text, 30);
    if (!value || *value == 0) return std::nullopt;
    return static_cast<uint8_t>(*value);
  };
  auto address = [&](const std::string& text) {
    const auto parsed = proto::ParseBdAddress(text);
    if (parsed) {
      c.address = *parsed;
      c.has_address = true;
    }
    return parsed.has_value();
  };
  const std::string usage = "usage: ";

  if (verb == "help" || verb == "?") {
    c.kind = Kind::kHelp;
  } else if (verb == "frame") {
    if (!want(3, 1000)) return usage + "frame TYPE OPCODE [HEX]";
    const auto type = ParseType(w[1]);
    if (!type) return "bad packet type \"" + w[1] + "\"";
    const auto opcode = ParseOpcode(w[2]);
    if (!opcode) return "unknown opcode \"" + w[2] + "\"";
    const auto payload = proto::ParseHexPairs(After(line, 3));
    if (!payload) return "bad hex bytes";
    if (payload->size() > proto::kMaxPayload) return "payload longer than 333 bytes";
    c.kind = Kind::kFrame;
    c.type = *type;
    c.opcode = *opcode;
    c.bytes = *payload;
  } else if (verb == "raw") {
    const auto bytes = proto::ParseHexPairs(After(line, 1));
    if (!bytes || bytes->empty()) return usage + "raw HEX";
    c.kind = Kind::kRaw;
    c.bytes = *bytes;
  } else if (verb == "break") {
    c.kind = Kind::kBreak;
  } else if (verb == "incoming") {
    if (!want(4, 4) || !address(w[1])) return usage + "incoming ADDRESS PORT CHANNEL";
    const auto p = port(w[2]);
    const auto ch = port(w[3]);
    if (!p || !ch) return "ports and channels are 1 to 30";
    c.kind = Kind::kIncoming;
    c.port = *p;
    c.channel = *ch;
  } else if (verb == "release") {
    const auto p = want(2, 2) ? port(w[1]) : std::nullopt;
    if (!p) return usage + "release PORT";
    c.kind = Kind::kRelease;
    c.port = *p;
  } else if (verb == "data") {
    const auto p = w.size() >= 3 ? port(w[1]) : std::nullopt;
    const auto bytes = Unescape(After(line, 2));
    if (!p || !bytes) return usage + "data PORT TEXT";
    c.kind = Kind::kData;
    c.port = *p;
    c.bytes = *bytes;
  } else if (verb == "drop" || verb == "appear") {
    if (!want(2, 2) || !address(w[1])) return usage + verb + " ADDRESS";
    c.kind = verb == "drop" ? Kind::kDrop : Kind::kAppear;
  } else if (verb == "audio") {
    if (!want(2, 2) || (w[1] != "off" && !address(w[1])))
      return usage + "audio ADDRESS | audio off";
    c.kind = Kind::kAudio;
    c.on = w[1] != "off";
  } else if (verb == "fault") {
    if (want(2, 2) && w[1] == "clear") {
      c.kind = Kind::kFaultClear;
    } else {
      std::string error;
      const auto rule = ParseFaultRule(After(line, 1), &error);
      if (!rule) return error;
      c.kind = Kind::kFault;
      c.rule = *rule;
    }
  } else if (verb == "faults") {
    c.kind = Kind::kFaultList;
  } else if (verb == "noise") {
    const auto n = want(2, 2) ? ParseNumber(w[1], 1u << 24) : std::nullopt;
    if (!n) return usage + "noise N";
    c.kind = Kind::kNoise;
    c.count = *n;
  } else if (verb == "flood") {
    const auto n = want(2, 3) ? ParseNumber(w[1]) : std::nullopt;
    const auto size = w.size() == 3 ? ParseNumber(w[2], proto::kMaxPayload) : 333u;
    if (!n || !size || *size < 3) return usage + "flood N [SIZE 3..333]";
    c.kind = Kind::kFlood;
    c.count = *n;
    c.size = *size;
  } else if (verb == "sink") {
    if (!want(2, 2) || (w[1] != "on" && w[1] != "off")) return usage + "sink on|off";
    c.kind = Kind::kSink;
    c.on = w[1] == "on";
  } else if (verb == "remote" || verb == "ring" || verb == "button" || verb == "gain" ||
             verb == "record" || verb == "send") {
    const bool enough = w.size() >= (verb == "remote" ? 3u : 2u);
    const auto p = enough ? port(w[1]) : std::nullopt;
    if (!p) return usage + (verb == "remote" ? "remote PORT WORDS..." : verb + " PORT ...");
    c.kind = Kind::kRemote;
    c.port = *p;
    if (verb != "remote") c.words.push_back(verb);
    c.words.insert(c.words.end(), w.begin() + 2, w.end());
  } else if (verb == "state") {
    c.kind = Kind::kState;
  } else if (verb == "power") {
    c.kind = Kind::kPower;
  } else if (verb == "quit" || verb == "exit") {
    c.kind = Kind::kQuit;
  } else {
    return "unknown command \"" + verb + "\" (help lists them)";
  }
  return c;
}

}  // namespace tarvo::sim
