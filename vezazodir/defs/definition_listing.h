#pragma once
// The text of the definition viewer: one line per definition and per parameter, in file order.
//
//   SPP_ESTABLISH_LINK - Opcode 0x0A REQ
//       ->Local port - size(0x01)
//       ->Name - size(1 byte) (Next parm length)  Show as text
//       Struct iteration <n> times
//       {
//           ->UUID - size(0x02)
//       }
//
// The type word is " REQ" (0x52) or " RES" (0x72) in the command set, " CFM" (0x43) or " IND"
// (0x69) in the event set, " UNKNOWN TYPE" otherwise. A structure without members shows "Error
// while showing command definitions" (or "... event definitions") and ends the listing of that
// definition's parameters; the next definition is listed as usual.

#include <string>
#include <string_view>

#include "platform/user_dialogs.h"
#include "vezazodir/defs/definition_set.h"

namespace tarvo::vezazodir {

/// The listing text, every line ended by `line_end` (CR LF in the viewer window, LF for the CLI).
/// An empty set gives an empty text.
std::string ListDefinitions(const DefinitionSet& set, platform::UserDialogs& dialogs,
                            std::string_view line_end = "\r\n");

/// The viewer window's caption: "Loaded command definitions" or "Loaded event definitions".
std::string_view ListingCaption(DefinitionKind kind);

}  // namespace tarvo::vezazodir
