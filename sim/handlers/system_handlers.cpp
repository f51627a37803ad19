// The module as a whole: restart, factory settings, initialisation mode, UART and clock, stored
// defaults, test modes and GPIO.
#include "proto/status_codes.h"
#include "sim/handlers/handlers.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

// Stored one-byte and 16-bit settings: the request sets them, the matching request reads them
// back (status, value; 16-bit values least significant byte first).
template <auto kField>
void SetByteSetting(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.*kField = r.payload[0];
  ConfirmOk(ctx, r);
}

template <auto kField>
void GetByteSetting(ModuleContext& ctx, const Request& r) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(ctx.settings.*kField);
  ctx.Confirm(r.opcode, p.bytes());
}

template <auto kField>
void SetWordSetting(ModuleContext& ctx, const Request& r) {
  const auto value = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !value) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.*kField = *value;
  ConfirmOk(ctx, r);
}

template <auto kField>
void GetWordSetting(ModuleContext& ctx, const Request& r) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U16(ctx.settings.*kField);
  ctx.Confirm(r.opcode, p.bytes());
}

// No confirm: the module restarts and announces itself (VELDA_READY, or in initialisation mode
// AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE).
void Reset(ModuleContext& ctx, const Request& r) {
  (void)r;
  ctx.Note("RESET: restarting");
  ctx.Restart(false);
}

void RestoreFactory(ModuleContext& ctx, const Request& r) {
  ctx.RestoreFactorySettings();
  ConfirmOk(ctx, r);
}

// Payload: 1 to force the master role, 0 not to.
void ForceMaster(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1 || r.payload[0] > 1)
    return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.force_master = r.payload[0];
  ConfirmOk(ctx, r);
}

// Payload: speed code 0 (2400) to 10 (921600); it takes effect at the next start.
void ChangeNvsUartSpeed(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1 || r.payload[0] > 10)
    return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.uart_speed_code = r.payload[0];
  ConfirmOk(ctx, r);
}

// In initialisation mode: confirm, then Bluetooth operation begins with VELDA_READY. Otherwise
// only the confirm.
void EnterBluetoothMode(ModuleContext& ctx, const Request& r) {
  ConfirmOk(ctx, r);
  if (ctx.power == PowerState::kAwaitingInit) ctx.EnterBluetoothMode();
}

// Payload: clock frequency (32 bits), UART baud rate (32 bits).
void SetClockAndBaudrate(ModuleContext& ctx, const Request& r) {
  proto::PayloadReader in(r.payload);
  const auto clock = in.U32();
  const auto baud = in.U32();
  if (r.payload.size() != 8 || !baud || *baud == 0) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  ctx.settings.clock_frequency = *clock;
  ctx.settings.uart_baud = *baud;
  ConfirmOk(ctx, r);
}

void SetClockFrequency(ModuleContext& ctx, const Request& r) {
  const auto clock = proto::PayloadReader(r.payload).U32();
  if (r.payload.size() != 4 || !clock) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.clock_frequency = *clock;
  ConfirmOk(ctx, r);
}

void GetClockFrequency(ModuleContext& ctx, const Request& r) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U32(ctx.settings.clock_frequency);
  ctx.Confirm(r.opcode, p.bytes());
}

void TestMode(ModuleContext& ctx, const Request& r) {
  ctx.test_mode = r.payload.empty() ? 1 : r.payload[0];
  ConfirmOk(ctx, r);
}

// GPIO: payloads and replies carry a 16-bit pin mask.
void SetGpioPullUp(ModuleContext& ctx, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.gpio_pull_up = *mask;
  ConfirmOk(ctx, r);
}

void SetGpioDirection(ModuleContext& ctx, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.gpio_direction = *mask;  // 1: output
  ConfirmOk(ctx, r);
}

void SetGpioHigh(ModuleContext& ctx, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.gpio_output |= *mask;
  ConfirmOk(ctx, r);
}

void SetGpioLow(ModuleContext& ctx, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.gpio_output &= static_cast<uint16_t>(~*mask);
  ConfirmOk(ctx, r);
}

// Confirm: status, pin levels. Outputs read as driven; inputs as their pull-ups leave them.
void GetGpioState(ModuleContext& ctx, const Request& r) {
  const auto levels = static_cast<uint16_t>((ctx.gpio_output & ctx.gpio_direction) |
                                            (ctx.gpio_pull_up & ~ctx.gpio_direction));
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U16(levels);
  ctx.Confirm(r.opcode, p.bytes());
}

}  // namespace

void AddSystemHandlers(HandlerTable& t) {
  t[+Opcode::RESET] = Reset;
  t[+Opcode::RESTORE_FACTORY_SETTINGS] = RestoreFactory;
  t[+Opcode::FORCE_MASTER_ROLE] = ForceMaster;
  t[+Opcode::CHANGE_NVS_UART_SPEED] = ChangeNvsUartSpeed;
  t[+Opcode::CHANGE_UART_SETTINGS] = ConfirmOk;
  t[+Opcode::AWAIT_INITIALIZATION_EVENT] = EnterBluetoothMode;
  t[+Opcode::SET_CLOCK_AND_BAUDRATE] = SetClockAndBaudrate;
  t[+Opcode::SET_CLOCK_FREQUENCY] = SetClockFrequency;
  t[+Opcode::GET_CLOCK_FREQUENCY] = GetClockFrequency;
  t[+Opcode::TEST_MODE] = TestMode;
  t[+Opcode::RF_TEST_MODE] = TestMode;
  t[+Opcode::DISABLE_TL] = ConfirmOk;
  t[+Opcode::TL_ENABLED] = ConfirmOk;
  t[+Opcode::READ_OPERATION_MODE] = GetByteSetting<&ModuleSettings::operation_mode>;
  t[+Opcode::WRITE_OPERATION_MODE] = SetByteSetting<&ModuleSettings::operation_mode>;
  t[+Opcode::SET_EVENT_FILTER] = SetByteSetting<&ModuleSettings::event_filter>;
  t[+Opcode::GET_EVENT_FILTER] = GetByteSetting<&ModuleSettings::event_filter>;
  t[+Opcode::SET_DEFAULT_LINK_POLICY] = SetWordSetting<&ModuleSettings::default_link_policy>;
  t[+Opcode::GET_DEFAULT_LINK_POLICY] = GetWordSetting<&ModuleSettings::default_link_policy>;
  t[+Opcode::SET_DEFAULT_LINK_TIMEOUT] = SetWordSetting<&ModuleSettings::default_link_timeout>;
  t[+Opcode::GET_DEFAULT_LINK_TIMEOUT] = GetWordSetting<&ModuleSettings::default_link_timeout>;
  t[+Opcode::SET_DEFAULT_LINK_LATENCY] = SetWordSetting<&ModuleSettings::default_link_latency>;
  t[+Opcode::GET_DEFAULT_LINK_LATENCY] = GetWordSetting<&ModuleSettings::default_link_latency>;
  t[+Opcode::SET_GPIO_WPU] = SetGpioPullUp;
  t[+Opcode::SET_GPIO_DIRECTION] = SetGpioDirection;
  t[+Opcode::SET_GPIO_OUTPUT_HIGH] = SetGpioHigh;
  t[+Opcode::SET_GPIO_OUTPUT_LOW] = SetGpioLow;
  t[+Opcode::GET_GPIO_STATE] = GetGpioState;
}

}  // namespace tarvo::sim
