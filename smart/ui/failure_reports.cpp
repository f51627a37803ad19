#include "smart/ui/failure_reports.h"

#include <array>

#include "proto/opcodes.h"
#include "smart/ui/config_file.h"

namespace tarvo::smart {

bool IsFailureStatusLine(std::string_view line) {
  if (!line.starts_with("***")) return false;
  constexpr std::array<std::string_view, 5> kMarks = {"failed", "Failed", "ERROR", "Timed Out",
                                                      "not open"};
  for (const std::string_view mark : kMarks) {
    if (line.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

bool IsFailureConfirm(uint8_t opcode, uint8_t status) {
  using proto::Opcode;
  if (status == 0) return false;
  if (opcode == +Opcode::WRITE_ROM_PATCH && status == 1) return false;
  return opcode != +Opcode::GAP_REMOTE_DEVICE_NAME;
}

bool IsSuccessMessage(std::string_view text) {
  return text == kConfigSaved || text == kConfigLoaded;
}

}  // namespace tarvo::smart
