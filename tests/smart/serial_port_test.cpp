// The control panel's port: failures as CSerialException naming the device, and received breaks
// told apart from breaks that came with other line errors.
#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/memory_line.h"
#include "smart/serial/serial_port.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

TEST(SerialPort, ComZeroAndMissingDevicesFailWithTheDeviceInTheMessage) {
  ::setenv("TARVO_PORTS_FILE", "/nonexistent/ports.ini", 1);
  CSerialPort port;
  EXPECT_THROW(port.Open(0, {}), CSerialException);
  try {
    port.OpenPath("/dev/tarvo-no-such-device", {});
    FAIL() << "opened a missing device";
  } catch (const CSerialException& error) {
    EXPECT_EQ(error.error(), ENOENT);
    EXPECT_NE(std::string(error.what()).find("/dev/tarvo-no-such-device"), std::string::npos);
  }
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, OperationsOnAClosedPortThrow) {
  CSerialPort port;
  uint8_t byte = 0;
  EXPECT_THROW(port.Read(&byte, 1), CSerialException);
  EXPECT_THROW(port.Write(&byte, 1), CSerialException);
  EXPECT_THROW(port.BytesWaiting(), CSerialException);
  port.Close();  // never throws
}

TEST(SerialPort, UnsupportedLineSettingsAreRefused) {
  platform::MemoryLine line;
  CSerialPort port;
  PortSettings settings;
  settings.stop_bits = StopBitsMode::OneAndHalf;
  EXPECT_THROW(port.Attach(Borrow(line.host()), settings), CSerialException);
}

TEST(SerialPort, FlowModesMapToTheLine) {
  struct Row {
    FlowMode flow;
    bool cts;
    bool rts;
    bool xon;
  };
  for (const Row row :
       {Row{FlowMode::None, false, false, false}, Row{FlowMode::CtsRts, true, true, false},
        Row{FlowMode::XonXoff, false, false, true}}) {
    platform::MemoryLine line;
    CSerialPort port;
    PortSettings settings;
    settings.flow = row.flow;
    settings.baud = 921600;
    port.Attach(Borrow(line.host()), settings);
    EXPECT_EQ(line.host().settings().cts_output_flow, row.cts);
    EXPECT_EQ(line.host().settings().rts_handshake, row.rts);
    EXPECT_EQ(line.host().settings().xon_xoff, row.xon);
    EXPECT_EQ(line.host().settings().speed, 921600u);
  }
}

TEST(SerialPort, ABreakIsReportedOnceByTheQueryThatReachesIt) {
  platform::MemoryLine line;
  CSerialPort port;
  port.Attach(Borrow(line.host()), {});
  const uint8_t bytes[] = {1, 2};
  line.module().Write(bytes, 2);
  line.module().SetBreak(true);
  line.module().SetBreak(false);
  line.module().Write(bytes, 1);
  QueueStatus status = port.BytesWaiting();
  EXPECT_EQ(status.bytes, 2u);
  EXPECT_FALSE(status.break_alone) << "the bytes before the break come first";
  uint8_t buffer[4];
  ASSERT_EQ(port.Read(buffer, 2), 2u);
  status = port.BytesWaiting();
  EXPECT_TRUE(status.break_alone);
  EXPECT_EQ(status.bytes, 1u);
  EXPECT_FALSE(port.BytesWaiting().break_alone);
}

}  // namespace
}  // namespace tarvo::smart::testing
