#pragma once
// The data a remote device sends: a file, a text or a counting pattern, from a behaviour's
// parameters or a stdin command.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/remotes/behaviour_params.h"

namespace tarvo::sim {

/// `n` bytes 00 01 02 ... FF 00 01 ...
std::vector<uint8_t> CountingPattern(std::size_t n);
/// The whole file; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

/// From the keys `file_key` (nullptr: not offered), "text" and "pattern": at most one, exactly one
/// when `required`. Throws BehaviourParamError.
std::vector<uint8_t> ReadPayloadSource(const BehaviourParams& params, const char* file_key,
                                       bool required);

/// The words of a "send FILE" or "send pattern N" command; nullopt for anything else.
std::optional<std::vector<uint8_t>> PayloadFromCommand(const std::vector<std::string>& words,
                                                       std::string* error);

}  // namespace tarvo::sim
