#pragma once
// Which of the panel's reports mean that an operation failed: for runs without anyone watching
// the status list (`tarvo module`), which must end with the right exit code.

#include <cstdint>
#include <string_view>

namespace tarvo::smart {

/// A status line that reports a failed chain or link step ("*** SDAP Link Establishment Failed
/// ***", "**** Read Local Name failed, ...", "*** Link Establishment Timed Out, ...").
bool IsFailureStatusLine(std::string_view line);

/// A confirm whose status byte reports a failure. A patch packet's "more" status and a remote
/// name that could not be read (its line shows the status) are not failures of the run.
bool IsFailureConfirm(uint8_t opcode, uint8_t status);

/// Messages that report success rather than a failure.
bool IsSuccessMessage(std::string_view text);

}  // namespace tarvo::smart
