#pragma once
// What the definition files describe: for each packet type and opcode, a name and the chain of
// payload fields (parameters), in file order. The command set (Command.def) describes what the host
// sends, the event set (Event.def) what the module sends. The loader builds a set, the interpreter
// and the listing only read it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::vezazodir {

/// Which of the two files a set came from; it chooses the words of messages, log prefixes and the
/// type words of the listing.
enum class DefinitionKind : uint8_t { kCommand, kEvent };

/// How a parameter finds its bytes in the payload. The values are those the file format numbers.
enum class ParameterKind : uint8_t {
  FixedSize = 0,           // exactly `size` bytes
  ByteLengthPrefixed = 1,  // one length byte N, then N bytes
  WordLengthPrefixed = 2,  // two length bytes N (low byte first), then N bytes
  Structure = 3,           // one count byte C, then C repetitions of the member chain
};

/// The name every record carries until its line supplies one.
inline constexpr std::string_view kUnnamed = "Not in use";

/// One field of a payload, or one repeated group of fields.
struct ParameterDefinition {
  ParameterKind kind = ParameterKind::FixedSize;
  uint8_t size = 0;  // FixedSize only
  bool show_as_text = false;
  std::string name{kUnnamed};
  /// Structure only, in file order. Members are never structures themselves.
  std::vector<ParameterDefinition> members;
};

/// One command or event.
struct PacketDefinition {
  uint8_t packet_type = 0;
  uint8_t opcode = 0;
  std::string name{kUnnamed};
  std::vector<ParameterDefinition> parameters;
};

/// The definitions of one file, in file order. Several may share a type and opcode; lookups take
/// the first.
class DefinitionSet {
 public:
  explicit DefinitionSet(DefinitionKind kind) : kind_(kind) {}

  DefinitionKind kind() const { return kind_; }
  const std::vector<PacketDefinition>& definitions() const { return definitions_; }
  bool empty() const { return definitions_.empty(); }

  /// Appends a definition at the tail and returns it for the loader to fill in.
  PacketDefinition& Append(uint8_t packet_type, uint8_t opcode);
  void Clear() { definitions_.clear(); }

 private:
  DefinitionKind kind_;
  std::vector<PacketDefinition> definitions_;
};

/// The first definition, in file order, with this packet type and opcode; nullptr when none.
const PacketDefinition* FindDefinition(const DefinitionSet& set, uint8_t packet_type,
                                       uint8_t opcode);

/// The same for a framed packet: byte 1 is its type, byte 2 its opcode. A packet of fewer than
/// three bytes has neither and finds nothing.
const PacketDefinition* FindDefinition(const DefinitionSet& set, std::span<const uint8_t> packet);

}  // namespace tarvo::vezazodir
