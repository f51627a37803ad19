#pragma once
// Where the copies of data files shipped with the programs are found (definition files, the sample
// command directory, the sample scenario), in the order they are tried:
//   1. <program folder>/../share/tarvo   (an installed program)
//   2. <program folder>/data             (a program copied beside its data)
//   3. the source tree's data/ folder    (a program run from its build folder)

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvo::platform {

std::vector<std::filesystem::path> ShippedDataDirectories();

/// The first shipped copy of `name` that exists, if any.
std::optional<std::filesystem::path> FindShippedFile(std::string_view name);

}  // namespace tarvo::platform
