#pragma once
// What `tarvo decode` does with a capture: read it whole from any readable file (a regular file,
// a pipe, a terminal, stdin), cut it into receive items as the workbench's reader does, and make
// their log lines.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vezazodir/main/packet_interpreter.h"

namespace tarvo::cli {

/// Reads `fd` until its end, whatever it is; the size is never taken from the file system, which
/// tells nothing for a pipe and something meaningless for a folder. 0, or the errno of the failed
/// read (EISDIR for a folder).
int ReadToEnd(int fd, std::vector<uint8_t>& bytes);

/// Opens `name` ("-": stdin) and reads it to its end. 0 or errno.
int ReadCapture(const std::string& name, std::vector<uint8_t>& bytes);

/// The capture as one continuous stream that ends in a gap: the log line of every item, each ended
/// by '\n', handed to `write` in blocks of about 1 MiB. `interpreter` null: every line raw.
void DecodeCapture(std::span<const uint8_t> capture, vezazodir::PacketInterpreter* interpreter,
                   const std::function<void(std::string_view)>& write);

}  // namespace tarvo::cli
