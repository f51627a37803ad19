#pragma once
// SendModulePacket: frames one request and writes it to the module port as header, payload and end
// byte (three writes), after a break pulse when the module is in transparent mode.

#include <cstdint>
#include <span>

namespace tarvo::smart {

class PanelApp;

/// True when every write took all its bytes (or the packet waits behind a pause). Port failures
/// raise CSerialException when the packet goes out at once.
bool SendModulePacket(PanelApp& app, uint8_t opcode, std::span<const uint8_t> payload);

/// SetBreak, 100 ms, ClearBreak: the module leaves transparent mode or notices the host.
void QueueBreakPulse(PanelApp& app);

/// The 800 ms pause after stores, deletes and the factory restore, for firmware that needs it.
void QueueStoreWait(PanelApp& app);

}  // namespace tarvo::smart
