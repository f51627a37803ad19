#pragma once
// The module's state as text lines, for the "state" command.

#include <string>
#include <vector>

#include "sim/model/module_context.h"

namespace tarvo::sim {

std::vector<std::string> DescribeState(const ModuleContext& ctx);

}  // namespace tarvo::sim
