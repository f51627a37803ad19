#pragma once
// Turns one framed packet into one readable log line with the definitions of its set:
//
//   Rx: Event: SPP_ESTABLISH_LINK, Status: 00, Local port: 01
//
// "Tx: Cmd: " starts the lines of the command set (packets sent), "Rx: Event: " those of the event
// set (frames received). Each value follows ", ", its name and ": ", as two upper-case hex digits
// per byte without separators, or as characters (0x20 to 0x7E; any other byte as ".") for a text
// parameter. Length prefixes and structure counts are not shown. A packet whose length field is 0
// is shown with its name alone.
//
// When a packet cannot be interpreted, nothing is produced and the caller logs the raw bytes:
// - it holds fewer bytes than a header (6), so no length field can be read;
// - no definition has its type (byte 1) and opcode (byte 2);
// - its size is not its length field (bytes 3-4, low byte first) + 7;
// - a length prefix, count or value needs more bytes than remain in the payload;
// - a structure has no members, or the definition has no parameters but the payload is not empty.
// Start byte, checksum and end byte are not checked: sent packets are shown decoded whether or not
// they are well formed. Nothing is ever read past the packet's last byte.
//
// Decided here: payload bytes left over after the last parameter do not fail the packet. They are
// shown as one more value, ", Extra bytes: " and their hex digits, so a definition that describes
// only the leading fields of a payload still decodes it, and no byte is hidden from the user.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vezazodir/defs/definition_set.h"

namespace tarvo::vezazodir {

/// The name under which left-over payload bytes are shown.
inline constexpr std::string_view kExtraBytesName = "Extra bytes";

/// Writes the log line of `packet` (one whole frame, start byte to end byte) into `line` and
/// returns true; returns false with `line` empty when the packet cannot be interpreted. `line` is
/// overwritten: one string reused for every packet keeps its capacity, so logging does not allocate
/// per packet.
bool InterpretPacket(const DefinitionSet& set, std::span<const uint8_t> packet, std::string& line);

/// The same, returning the line; nullopt when the packet cannot be interpreted.
std::optional<std::string> InterpretPacket(const DefinitionSet& set,
                                           std::span<const uint8_t> packet);

/// "Tx: Cmd: " or "Rx: Event: ".
std::string_view InterpretedLinePrefix(DefinitionKind kind);

}  // namespace tarvo::vezazodir
