#pragma once
// Saving a file so that it is never left half written: after a crash, a full disk or a power cut
// the file holds either its old or its new contents.

#include <string>
#include <string_view>

#include "platform/serial_status.h"

namespace tarvo::platform {

/// Replaces the file at `path` with `contents`: writes a temporary file with a unique name in the
/// same folder, flushes it to the disk, renames it over `path` and flushes the folder. An existing
/// file keeps its permission bits; a symbolic link keeps pointing where it did, and the file it
/// points to is replaced. On failure the temporary file is removed, the old file is untouched, and
/// the status names `path` and the reason ("<path>: cannot save: No space left on device").
SerialStatus WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace tarvo::platform
