#include "smart/module/file_transfer_steps.h"

namespace tarvo::smart {

void FileSendStep(PanelApp&) {}

void FileReceiveStep(PanelApp&, std::span<const uint8_t>) {}

void AdvanceFileTransfer(PanelApp&) {}

}  // namespace tarvo::smart
