// The module as a whole: restart, factory settings, initialisation mode, UART and clock, stored
// defaults, test modes and GPIO. Only the restart and initialisation mode need the whole context.
#include "proto/status_codes.h"
#include "sim/handlers/handler_views.h"
#include "sim/handlers/handlers.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

// Stored one-byte and 16-bit settings: the request sets them, the matching request reads them
// back (status, value; 16-bit values least significant byte first).
template <auto kField>
void SetByteSetting(SettingsView& view, const Request& r) {
  if (r.payload.size() != 1) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.settings.*kField = r.payload[0];
  view.reply.ConfirmOk(r);
}

template <auto kField>
void GetByteSetting(SettingsView& view, const Request& r) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(view.settings.*kField);
  view.reply.Confirm(r.opcode, p.bytes());
}

template <auto kField>
void SetWordSetting(SettingsView& view, const Request& r) {
  const auto value = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !value) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.settings.*kField = *value;
  view.reply.ConfirmOk(r);
}

template <auto kField>
void GetWordSetting(SettingsView& view, const Request& r) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U16(view.settings.*kField);
  view.reply.Confirm(r.opcode, p.bytes());
}

// No confirm: the module restarts and announces itself (VELDA_READY, or in initialisation mode
// AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE).
void Reset(ModuleContext& ctx, const Request& r) {
  (void)r;
  ctx.Note("RESET: restarting");
  ctx.Restart(false);
}

void RestoreFactory(StoreView& view, const Request& r) {
  view.RestoreFactorySettings();
  view.reply.ConfirmOk(r);
}

// Payload: 1 to force the master role, 0 not to.
void ForceMaster(SettingsView& view, const Request& r) {
  if (r.payload.size() != 1 || r.payload[0] > 1)
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.settings.force_master = r.payload[0];
  view.reply.ConfirmOk(r);
}

// Payload: speed code 0 (2400) to 10 (921600); it takes effect at the next start.
void ChangeNvsUartSpeed(SettingsView& view, const Request& r) {
  if (r.payload.size() != 1 || r.payload[0] > 10)
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.settings.uart_speed_code = r.payload[0];
  view.reply.ConfirmOk(r);
}

// In initialisation mode: confirm, then Bluetooth operation begins with VELDA_READY. Otherwise
// only the confirm.
void EnterBluetoothMode(ModuleContext& ctx, const Request& r) {
  ConfirmOk(ctx, r);
  if (ctx.power == PowerState::kAwaitingInit) ctx.EnterBluetoothMode();
}

// Payload: clock frequency (32 bits), UART baud rate (32 bits).
void SetClockAndBaudrate(SettingsView& view, const Request& r) {
  proto::PayloadReader in(r.payload);
  const auto clock = in.U32();
  const auto baud = in.U32();
  if (r.payload.size() != 8 || !baud || *baud == 0) {
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  }
  view.settings.clock_frequency = *clock;
  view.settings.uart_baud = *baud;
  view.reply.ConfirmOk(r);
}

void SetClockFrequency(SettingsView& view, const Request& r) {
  const auto clock = proto::PayloadReader(r.payload).U32();
  if (r.payload.size() != 4 || !clock) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.settings.clock_frequency = *clock;
  view.reply.ConfirmOk(r);
}

void GetClockFrequency(SettingsView& view, const Request& r) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U32(view.settings.clock_frequency);
  view.reply.Confirm(r.opcode, p.bytes());
}

void TestMode(SettingsView& view, const Request& r) {
  view.registers.test_mode = r.payload.empty() ? 1 : r.payload[0];
  view.reply.ConfirmOk(r);
}

// GPIO: payloads and replies carry a 16-bit pin mask.
void SetGpioPullUp(SettingsView& view, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.registers.gpio_pull_up = *mask;
  view.reply.ConfirmOk(r);
}

void SetGpioDirection(SettingsView& view, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.registers.gpio_direction = *mask;  // 1: output
  view.reply.ConfirmOk(r);
}

void SetGpioHigh(SettingsView& view, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.registers.gpio_output |= *mask;
  view.reply.ConfirmOk(r);
}

void SetGpioLow(SettingsView& view, const Request& r) {
  const auto mask = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !mask) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.registers.gpio_output &= static_cast<uint16_t>(~*mask);
  view.reply.ConfirmOk(r);
}

// Confirm: status, pin levels. Outputs read as driven; inputs as their pull-ups leave them.
void GetGpioState(SettingsView& view, const Request& r) {
  const auto levels =
      static_cast<uint16_t>((view.registers.gpio_output & view.registers.gpio_direction) |
                            (view.registers.gpio_pull_up & ~view.registers.gpio_direction));
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U16(levels);
  view.reply.Confirm(r.opcode, p.bytes());
}

}  // namespace

void AddSystemHandlers(HandlerTable& t) {
  t[+Opcode::RESET] = Reset;
  t[+Opcode::RESTORE_FACTORY_SETTINGS] = Via<RestoreFactory>;
  t[+Opcode::FORCE_MASTER_ROLE] = Via<ForceMaster>;
  t[+Opcode::CHANGE_NVS_UART_SPEED] = Via<ChangeNvsUartSpeed>;
  t[+Opcode::CHANGE_UART_SETTINGS] = ConfirmOk;
  t[+Opcode::AWAIT_INITIALIZATION_EVENT] = EnterBluetoothMode;
  t[+Opcode::SET_CLOCK_AND_BAUDRATE] = Via<SetClockAndBaudrate>;
  t[+Opcode::SET_CLOCK_FREQUENCY] = Via<SetClockFrequency>;
  t[+Opcode::GET_CLOCK_FREQUENCY] = Via<GetClockFrequency>;
  t[+Opcode::TEST_MODE] = Via<TestMode>;
  t[+Opcode::RF_TEST_MODE] = Via<TestMode>;
  t[+Opcode::DISABLE_TL] = ConfirmOk;
  t[+Opcode::TL_ENABLED] = ConfirmOk;
  t[+Opcode::READ_OPERATION_MODE] = Via<GetByteSetting<&ModuleSettings::operation_mode>>;
  t[+Opcode::WRITE_OPERATION_MODE] = Via<SetByteSetting<&ModuleSettings::operation_mode>>;
  t[+Opcode::SET_EVENT_FILTER] = Via<SetByteSetting<&ModuleSettings::event_filter>>;
  t[+Opcode::GET_EVENT_FILTER] = Via<GetByteSetting<&ModuleSettings::event_filter>>;
  t[+Opcode::SET_DEFAULT_LINK_POLICY] = Via<SetWordSetting<&ModuleSettings::default_link_policy>>;
  t[+Opcode::GET_DEFAULT_LINK_POLICY] = Via<GetWordSetting<&ModuleSettings::default_link_policy>>;
  t[+Opcode::SET_DEFAULT_LINK_TIMEOUT] = Via<SetWordSetting<&ModuleSettings::default_link_timeout>>;
  t[+Opcode::GET_DEFAULT_LINK_TIMEOUT] = Via<GetWordSetting<&ModuleSettings::default_link_timeout>>;
  t[+Opcode::SET_DEFAULT_LINK_LATENCY] = Via<SetWordSetting<&ModuleSettings::default_link_latency>>;
  t[+Opcode::GET_DEFAULT_LINK_LATENCY] = Via<GetWordSetting<&ModuleSettings::default_link_latency>>;
  t[+Opcode::SET_GPIO_WPU] = Via<SetGpioPullUp>;
  t[+Opcode::SET_GPIO_DIRECTION] = Via<SetGpioDirection>;
  t[+Opcode::SET_GPIO_OUTPUT_HIGH] = Via<SetGpioHigh>;
  t[+Opcode::SET_GPIO_OUTPUT_LOW] = Via<SetGpioLow>;
  t[+Opcode::GET_GPIO_STATE] = Via<GetGpioState>;
}

}  // namespace tarvo::sim
