/*
 * Builds the definition viewer's text. ListDefinitions feeds every definition of a set into one
 * Listing, which appends indented lines to a single string and hands it over through Take. The
 * Listing keeps the set's kind, which picks both the type words and the wording of the error
 * message. A structure with no members is reported through the dialogs and cuts short only that
 * definition.
 */
#include "vezazodir/defs/definition_listing.h"

#include <fmt/format.h>

namespace tarvo::vezazodir {
namespace {

constexpr std::size_t kIndent = 4;

// The pairing of packet type to word depends on the kind: the command words never apply to an
// event set, or the reverse.
std::string_view TypeWord(DefinitionKind kind, uint8_t packet_type) {
  if (kind == DefinitionKind::kCommand) {
    if (packet_type == 0x52) return " REQ";
    if (packet_type == 0x72) return " RES";
  } else {
    if (packet_type == 0x43) return " CFM";
    if (packet_type == 0x69) return " IND";
  }
  return " UNKNOWN TYPE";
}

// A member is never a structure; were it one, it would be listed by its size like a field.
std::string SizeText(const ParameterDefinition& parameter) {
  switch (parameter.kind) {
    case ParameterKind::ByteLengthPrefixed: return " - size(1 byte) (Next parm length)";
    case ParameterKind::WordLengthPrefixed: return " - size(2 bytes) (Next parm length)";
    case ParameterKind::FixedSize:
    case ParameterKind::Structure: break;
  }
  // Fixed-size fields show their size as two uppercase hex digits, so a size of 1 gives " -
  // size(0x01)".
  return fmt::format(" - size(0x{:02X})", parameter.size);
}

class Listing {
 public:
  Listing(DefinitionKind kind, platform::UserDialogs& dialogs, std::string_view line_end)
      : kind_(kind), dialogs_(dialogs), line_end_(line_end) {}

  void Add(const PacketDefinition& definition) {
    Line(0, fmt::format("{} - Opcode 0x{:02X}{}", definition.name, definition.opcode,
                        TypeWord(kind_, definition.packet_type)));
    for (const ParameterDefinition& parameter : definition.parameters) {
      if (parameter.kind != ParameterKind::Structure) {
        Value(kIndent, parameter);
        continue;
      }
      // Lines already added for this definition stay in the text; the return skips its remaining
      // parameters, and no struct header is written for the bad member.
      if (parameter.members.empty()) {
        dialogs_.ShowMessage(kind_ == DefinitionKind::kCommand
                                 ? "Error while showing command definitions"
                                 : "Error while showing event definitions",
                             "Error", platform::MessageIcon::kError);
        return;
      }
      Line(kIndent, "Struct iteration <n> times");
      Line(kIndent, "{");
      // Members are indented by 2 * kIndent, 8 spaces, inside the braces.
      for (const ParameterDefinition& member : parameter.members) Value(2 * kIndent, member);
      Line(kIndent, "}");
    }
  }

  // The text is moved out, so a second Take would not return the listing again.
  std::string Take() { return std::move(text_); }

 private:
  void Value(std::size_t indent, const ParameterDefinition& parameter) {
    Line(indent, fmt::format("->{}{}{}", parameter.name, SizeText(parameter),
                             parameter.show_as_text ? "  Show as text" : ""));
  }

  void Line(std::size_t indent, std::string_view text) {
    text_.append(indent, ' ');
    text_ += text;
    text_ += line_end_;
  }

  DefinitionKind kind_;
  platform::UserDialogs& dialogs_;
  // line_end_ is a view: the caller's string must outlive the Listing, which ListDefinitions
  // ensures by using it only within the call.
  std::string_view line_end_;
  std::string text_;
};

}  // namespace

std::string ListDefinitions(const DefinitionSet& set, platform::UserDialogs& dialogs,
                            std::string_view line_end) {
  Listing listing(set.kind(), dialogs, line_end);
  // Definitions are listed in the set's order; an empty set leaves the text empty.
  for (const PacketDefinition& definition : set.definitions()) listing.Add(definition);
  return listing.Take();
}

std::string_view ListingCaption(DefinitionKind kind) {
  return kind == DefinitionKind::kCommand ? "Loaded command definitions"
                                          : "Loaded event definitions";
}

}  // namespace tarvo::vezazodir
