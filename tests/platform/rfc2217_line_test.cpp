// Rfc2217Line against the server core over loopback TCP: bytes, settings, breaks in order with the
// data, modem lines, purges, the failures a user sees, and the threading contract of SerialLine.
#include "platform/rfc2217_line.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com_port_option.h"
#include "platform/pty_pair.h"
#include "platform/rfc2217_server.h"
#include "platform/serial_line_factory.h"
#include "platform/tcp_socket.h"
#include "platform/telnet_codes.h"
#include "platform/telnet_parser.h"
#include "tests/platform/rfc2217_test_peer.h"
#include "tests/platform/serial_test_support.h"

namespace tarvo::platform {
namespace {

using testing::ReadAll;

using namespace telnet;
using testing::RecordingPort;
using testing::RowName;
using Bytes = std::vector<uint8_t>;

constexpr ReadTimeouts kTenSeconds{kNoDeadline, 10'000};

Bytes Pattern(std::size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// A client connected to a server with a recording serial side.
class Rfc2217LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << "cannot listen on loopback";
    const SerialStatus status = line.Open(server.Url());
    ASSERT_TRUE(status) << status.message;
    ASSERT_TRUE(server.WaitForClient(10'000));
  }

  RecordingPort port;
  Rfc2217Server server{port};
  Rfc2217Line line;
};

struct PayloadRow {
  std::string name;
  Bytes bytes;
};

class Rfc2217PayloadTest : public Rfc2217LineTest,
                           public ::testing::WithParamInterface<PayloadRow> {};

TEST_P(Rfc2217PayloadTest, ArriveByteForByteBothWays) {
  const Bytes& bytes = GetParam().bytes;
  const TransferResult written = line.Write(bytes.data(), bytes.size());
  ASSERT_TRUE(written.status) << written.status.message;
  EXPECT_EQ(written.bytes, bytes.size());
  EXPECT_EQ(port.WaitForData(bytes.size()), bytes);

  ASSERT_TRUE(server.Send(bytes));
  EXPECT_EQ(ReadAll(line, bytes.size()), bytes);
  EXPECT_EQ(line.BytesWaiting(), 0u);
}

Bytes EveryValue() {
  Bytes bytes;
  for (int i = 0; i < 4 * 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Rfc2217PayloadTest,
    ::testing::Values(PayloadRow{"one-byte", {0x41}}, PayloadRow{"one-ff", {0xFF}},
                      PayloadRow{"every-value", EveryValue()},
                      PayloadRow{"only-ff", Bytes(5000, 0xFF)},
                      PayloadRow{"telnet-commands-as-data",
                                 {kIac, kWill, kBinary, kIac, kSb, 44, 1, kIac, kSe, kIac, kDo}},
                      PayloadRow{"large-random", Pattern(700'000, 7)}),
    RowName());

struct SettingsRow {
  std::string name;
  LineSettings settings;
};

LineSettings Make(uint32_t speed, Parity parity, StopBits stop, bool cts, bool xon, bool dtr,
                  bool rts) {
  LineSettings s;
  s.speed = speed;
  s.parity = parity;
  s.stop_bits = stop;
  s.cts_output_flow = cts;
  s.rts_handshake = cts;
  s.xon_xoff = xon;
  s.dtr = dtr;
  s.rts = rts;
  return s;
}

class Rfc2217SettingsTest : public Rfc2217LineTest,
                            public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(Rfc2217SettingsTest, ReachTheServerSide) {
  const LineSettings& want = GetParam().settings;
  const SerialStatus status = line.Configure(want);
  ASSERT_TRUE(status) << status.message;
  EXPECT_EQ(line.ActualSpeed(), want.speed);
  const LineSettings got = server.Settings();
  EXPECT_EQ(got.speed, want.speed);
  EXPECT_EQ(got.parity, want.parity);
  EXPECT_EQ(got.stop_bits, want.stop_bits);
  EXPECT_EQ(got.cts_output_flow, want.cts_output_flow);
  EXPECT_EQ(got.xon_xoff, want.xon_xoff);
  EXPECT_EQ(got.dtr, want.dtr);
  if (!want.rts_handshake) {
    EXPECT_EQ(got.rts, want.rts);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Rfc2217SettingsTest,
    ::testing::Values(
        SettingsRow{"default-115200-8n1", LineSettings{}},
        SettingsRow{"odd-parity-two-stop",
                    Make(9600, Parity::kOdd, StopBits::kTwo, false, false, true, true)},
        SettingsRow{"even-hardware-flow",
                    Make(921600, Parity::kEven, StopBits::kOne, true, false, true, true)},
        SettingsRow{"xon-xoff-dtr-rts-off",
                    Make(57600, Parity::kNone, StopBits::kOne, false, true, false, false)},
        SettingsRow{"mark-parity-odd-speed",
                    Make(1234567, Parity::kMark, StopBits::kOne, false, false, true, true)},
        SettingsRow{"space-parity-ff-in-speed",
                    Make(0x0001C2FF, Parity::kSpace, StopBits::kTwo, false, false, true, true)}),
    RowName());

TEST_F(Rfc2217LineTest, ASpeedTheServerDoesNotTakeIsReportedWithTheRealOne) {
  port.AnswerSpeed(115200);
  LineSettings settings;
  settings.speed = 3'000'000;
  const SerialStatus status = line.Configure(settings);
  EXPECT_EQ(status.error, ERANGE);
  EXPECT_NE(status.message.find(server.Url()), std::string::npos) << status.message;
  EXPECT_NE(status.message.find("115200"), std::string::npos) << status.message;
  EXPECT_EQ(line.ActualSpeed(), 115200u);
}

TEST_F(Rfc2217LineTest, BreakDtrAndRtsReachTheServer) {
  EXPECT_EQ(line.SetBreak(true), Support::kDone);
  EXPECT_EQ(line.SetBreak(false), Support::kDone);
  EXPECT_EQ(port.WaitForBreaks(2), (std::vector<bool>{true, false}));
  EXPECT_EQ(line.SetDtr(false), Support::kDone);
  EXPECT_EQ(line.SetRts(false), Support::kDone);
  const std::vector<LineSettings> settings = port.WaitForSettings(2);
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_FALSE(settings[1].dtr);
  EXPECT_FALSE(settings[1].rts);
}

TEST_F(Rfc2217LineTest, AServerBreakIsSeenAfterTheBytesBeforeItAndBeforeTheBytesAfterIt) {
  const Bytes before = {0x01, 0xFF, 0x02};
  const Bytes after = {0x03, 0x04};
  ASSERT_TRUE(server.Send(before));
  ASSERT_TRUE(server.SendBreak());
  ASSERT_TRUE(server.Send(after));

  // A read for more than came before the break ends at the break.
  Bytes got(10);
  const TransferResult first = line.Read(got.data(), got.size(), kTenSeconds);
  got.resize(first.bytes);
  EXPECT_EQ(got, before);
  EXPECT_EQ(line.Counters()->breaks, 0u);
  EXPECT_EQ(ReadAll(line, after.size()), after);
  EXPECT_EQ(line.Counters()->breaks, 1u);
}

TEST_F(Rfc2217LineTest, BytesWaitingStopsAtABreakAndCountsItWhenReached) {
  const Bytes before = {0x10, 0x11};
  const Bytes after = {0x12};
  ASSERT_TRUE(server.Send(before));
  ASSERT_TRUE(server.SendBreak());
  ASSERT_TRUE(server.Send(after));
  // Wait (bounded) until the bytes before the break are all here; none after it are counted.
  for (int i = 0; i < 1000 && line.BytesWaiting() != 2u; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(line.BytesWaiting(), 2u);
  EXPECT_EQ(ReadAll(line, 2), before);
  for (int i = 0; i < 1000 && line.BytesWaiting() != 1u; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(line.BytesWaiting(), 1u);  // past the break now
  EXPECT_EQ(line.Counters()->breaks, 1u);
  EXPECT_EQ(ReadAll(line, 1), after);
}

TEST_F(Rfc2217LineTest, LineErrorsAndModemLinesAreReported) {
  ASSERT_TRUE(server.SendLineState(comport::kLineFramingError | comport::kLineParityError));
  ASSERT_TRUE(server.SendLineState(comport::kLineOverrun));
  ASSERT_TRUE(server.SendModemState(comport::kModemCts | comport::kModemDsr));
  // The stream is ordered: once this byte is read, every report before it was taken.
  ASSERT_TRUE(server.Send(Bytes{0x55}));
  EXPECT_EQ(ReadAll(line, 1), Bytes{0x55});
  const LineCounters counters = line.Counters().value();
  EXPECT_EQ(counters.framing_errors, 1u);
  EXPECT_EQ(counters.parity_errors, 1u);
  EXPECT_EQ(counters.overruns, 1u);
  EXPECT_EQ(counters.breaks, 0u);
  EXPECT_EQ(line.ModemState(), comport::kModemCts | comport::kModemDsr);
}

struct PurgeRow {
  std::string name;
  bool input;
  bool output;
};

class Rfc2217PurgeTest : public Rfc2217LineTest, public ::testing::WithParamInterface<PurgeRow> {};

TEST_P(Rfc2217PurgeTest, DropsLocalInputAndAsksTheServer) {
  const PurgeRow& row = GetParam();
  ASSERT_TRUE(server.Send(Bytes{1, 2, 3}));
  // Bounded wait for the bytes to arrive here.
  for (int i = 0; i < 1000 && line.BytesWaiting() != 3u; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(line.BytesWaiting(), 3u);
  line.Purge(row.input, row.output);
  EXPECT_EQ(port.WaitForPurges(1), (std::vector<std::pair<bool, bool>>{{row.input, row.output}}));
  EXPECT_EQ(line.BytesWaiting(), row.input ? 0u : 3u);
  ASSERT_TRUE(server.Send(Bytes{9}));
  EXPECT_EQ(ReadAll(line, row.input ? 1 : 4), row.input ? Bytes{9} : (Bytes{1, 2, 3, 9}));
}

INSTANTIATE_TEST_SUITE_P(Rows, Rfc2217PurgeTest,
                         ::testing::Values(PurgeRow{"input", true, false},
                                           PurgeRow{"output", false, true},
                                           PurgeRow{"both", true, true}),
                         RowName());

// --- a raw TCP peer: says what it is told to and records what it gets ---

class RawPeer {
 public:
  /// Accepts one client, sends `greeting`, reads until `close_after` bytes came (then closes the
  /// connection) or the client leaves; every wait ends within 10 s.
  RawPeer(Bytes greeting, std::size_t close_after) {
    SerialStatus status;
    listen_ = ListenTcp("127.0.0.1", 0, &status);
    EXPECT_GE(listen_, 0) << status.message;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    port_ = LocalPort(listen_);
    thread_ = std::thread([this, greeting, close_after] { Run(greeting, close_after); });
  }
  ~RawPeer() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(listen_);
    ::close(wake_);
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  /// The data bytes the client sent (telnet commands taken out); after the peer closed.
  Bytes Data() {
    done_.wait();
    struct Collect : TelnetSink {
      void OnData(std::span<const uint8_t> bytes) override {
        data.insert(data.end(), bytes.begin(), bytes.end());
      }
      void OnNegotiation(uint8_t, uint8_t) override {}
      void OnSubnegotiation(uint8_t, std::span<const uint8_t>) override {}
      Bytes data;
    } collect;
    TelnetParser parser;
    parser.Feed(received_, collect);
    return collect.data;
  }

 private:
  void Run(const Bytes& greeting, std::size_t close_after) {
    int client = -1;
    if (WaitSocket(listen_, POLLIN, wake_, DeadlineIn(10'000)) == SocketWait::kReady) {
      client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client >= 0) {
      const auto deadline = DeadlineIn(10'000);
      if (!greeting.empty()) ::send(client, greeting.data(), greeting.size(), MSG_NOSIGNAL);
      Bytes buffer(1 << 16);
      while (received_.size() < close_after &&
             WaitSocket(client, POLLIN, wake_, deadline) == SocketWait::kReady) {
        const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        received_.insert(received_.end(), buffer.begin(), buffer.begin() + n);
      }
      // Reset rather than close: the client sees the loss at once even with data in flight.
      linger hard{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(client);
    }
    done_promise_.set_value();
  }

  int listen_ = -1;
  int wake_ = -1;
  uint16_t port_ = 0;
  Bytes received_;
  std::promise<void> done_promise_;
  std::shared_future<void> done_ = done_promise_.get_future().share();
  std::thread thread_;
};

// A port on loopback where nobody listens: bound, then closed again.
uint16_t ClosedPort() {
  SerialStatus status;
  const int fd = ListenTcp("127.0.0.1", 0, &status);
  const uint16_t port = LocalPort(fd);
  ::close(fd);
  return port;
}

int HostNotFound(const char*, const char*, const addrinfo*, addrinfo**) {
  return EAI_NONAME;
}

TEST(Rfc2217LineOpen, FailuresNameThePortAndTheReason) {
  const Bytes agree_to_nothing;  // a raw TCP port: no telnet at all
  const Bytes refuse_com_port = {kIac, kDont, kComPortOption};
  RawPeer silent(agree_to_nothing, SIZE_MAX);
  RawPeer refusing(refuse_com_port, SIZE_MAX);
  const std::string closed = "rfc2217://127.0.0.1:" + std::to_string(ClosedPort());

  struct Row {
    std::string name;
    std::string url;
    int error;
    std::string reason;
  };
  const Row rows[] = {
      {"malformed-name", "rfc2217://rack1", EINVAL, "rfc2217://HOST:PORT"},
      {"host-not-found", "rfc2217://rack1:7001", EHOSTUNREACH, "host not found: rack1"},
      {"refused", closed, ECONNREFUSED, "connection refused"},
      {"raw-tcp-port", silent.Url(), EPROTONOSUPPORT, "no answer within 300 ms"},
      {"option-refused", refusing.Url(), EPROTONOSUPPORT, "does not offer the COM port option"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rfc2217Line line;
    Rfc2217Options options;
    options.connect_timeout_ms = 300;  // the raw port never answers; nothing else waits for it
    if (row.name == "host-not-found") options.resolve = HostNotFound;  // no name server is asked
    const SerialStatus status = line.Open(row.url, options);
    EXPECT_EQ(status.error, row.error);
    EXPECT_EQ(status.message.rfind(row.url, 0), 0u) << status.message;
    EXPECT_NE(status.message.find(row.reason), std::string::npos) << status.message;
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.Path(), row.url);
  }
}

TEST(Rfc2217LineLost, AWriteCutShortIsNeverRepeatedAndThePortReportsClosed) {
  // Far more than the peer takes and the socket buffers hold; 0xFF doubled on the way. Made
  // before the peer starts waiting, and cheaply: sanitizer builds are slow.
  Bytes bytes(16u << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = i % 97 == 0 ? 0xFF : static_cast<uint8_t>(i * 131 + (i >> 11));
  }
  const Bytes agree = {kIac, kDo, kComPortOption, kIac, kDo, kBinary, kIac, kWill, kBinary};
  const std::size_t close_after = 200'000;
  RawPeer peer(agree, close_after);
  Rfc2217Line line;
  const SerialStatus opened = line.Open(peer.Url());
  ASSERT_TRUE(opened) << opened.message;

  const TransferResult written = line.Write(bytes.data(), bytes.size());
  EXPECT_EQ(written.status.error, EIO);
  EXPECT_NE(written.status.message.find("connection lost"), std::string::npos)
      << written.status.message;
  EXPECT_LT(written.bytes, bytes.size());
  EXPECT_FALSE(line.IsOpen());

  const Bytes got = peer.Data();
  ASSERT_GE(got.size(), 1000u);
  // What arrived is exactly the start of what was written: nothing twice, nothing out of order.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));

  const TransferResult again = line.Write(bytes.data(), 10);
  EXPECT_EQ(again.bytes, 0u);
  EXPECT_EQ(again.status.error, EIO);
  Bytes buffer(4);
  EXPECT_EQ(line.Read(buffer.data(), buffer.size(), kTenSeconds).status.error, EIO);
  EXPECT_EQ(line.BytesWaiting(), std::nullopt);
}

TEST_F(Rfc2217LineTest, BytesThatArrivedBeforeTheLossAreStillRead) {
  ASSERT_TRUE(server.Send(Bytes{7, 8}));
  server.Stop();
  EXPECT_EQ(ReadAll(line, 2), (Bytes{7, 8}));
  Bytes buffer(1);
  const TransferResult after = line.Read(buffer.data(), 1, kTenSeconds);
  EXPECT_EQ(after.status.error, EIO);
  EXPECT_NE(after.status.message.find(server.Url() + ": connection lost"), std::string::npos)
      << after.status.message;
  EXPECT_FALSE(line.IsOpen());
}

// --- threads ---

TEST_F(Rfc2217LineTest, CloseFromAnotherThreadWakesABlockedRead) {
  auto reader = std::async(std::launch::async, [&] {
    uint8_t byte = 0;
    return line.Read(&byte, 1, ReadTimeouts{kNoDeadline, kNoDeadline});
  });
  // Close may come before the read starts; either way the read must end with ECANCELED.
  line.Close();
  const TransferResult result = reader.get();
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_EQ(result.status.error, ECANCELED);
  EXPECT_FALSE(line.IsOpen());
}

TEST_F(Rfc2217LineTest, CloseFromAnotherThreadWakesABlockedWrite) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> stalled{false};
  port.on_data = [&stalled, released](std::span<const uint8_t>) {
    // The serial side stops taking bytes, so the client's socket fills up.
    if (!stalled.exchange(true)) released.wait_for(std::chrono::seconds(20));
  };
  const Bytes bytes = Pattern(64u << 20, 5);
  auto writer =
      std::async(std::launch::async, [&] { return line.Write(bytes.data(), bytes.size()); });
  for (int i = 0; i < 2000 && !stalled; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  line.Close();
  const TransferResult result = writer.get();
  release.set_value();
  server.Stop();  // the server thread leaves the stalled callback before the test's locals go
  EXPECT_EQ(result.status.error, ECANCELED);
  EXPECT_LT(result.bytes, bytes.size());
}

TEST_F(Rfc2217LineTest, AReaderAndAWriterThreadRunAtOnce) {
  port.on_data = [&](std::span<const uint8_t> bytes) { server.Send(bytes); };  // echo
  const Bytes bytes = Pattern(2u << 20, 11);
  auto writer = std::async(std::launch::async, [&] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t chunk = std::min<std::size_t>(340, bytes.size() - done);
      const TransferResult r = line.Write(bytes.data() + done, chunk, 10'000);
      done += r.bytes;
      if (!r.status || r.bytes == 0) break;
    }
    return done;
  });
  const Bytes echoed = ReadAll(line, bytes.size());
  EXPECT_EQ(writer.get(), bytes.size());
  EXPECT_EQ(echoed, bytes);
  // Another thread asks for counters and modem lines meanwhile without disturbing anything.
  EXPECT_EQ(line.Counters()->breaks, 0u);
}

// --- opening by name ---

TEST_F(Rfc2217LineTest, OpenSerialLineFollowsAComNameToANetworkPort) {
  line.Close();  // the server takes one client at a time
  char pattern[] = "/tmp/tarvo-net-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string ports = std::string(pattern) + "/ports.ini";
  std::ofstream(ports) << "[Ports]\nCOM9=" << server.Url() << "\n";
  const char* old = std::getenv("TARVO_PORTS_FILE");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TARVO_PORTS_FILE", ports.c_str(), 1);

  SerialStatus status;
  std::unique_ptr<SerialLine> opened = OpenSerialLine("COM9", &status);
  ASSERT_NE(opened, nullptr) << status.message;
  EXPECT_NE(dynamic_cast<Rfc2217Line*>(opened.get()), nullptr);
  EXPECT_EQ(opened->Path(), server.Url());
  const Bytes hello = {0x02, 0xFF, 0x03};
  EXPECT_EQ(opened->Write(hello.data(), hello.size()).bytes, hello.size());
  EXPECT_EQ(port.WaitForData(3), hello);
  opened->Close();

  PtyPair pair = testing::MakePtyPair();
  std::unique_ptr<SerialLine> device = OpenSerialLine(pair.slave_path(), &status);
  ASSERT_NE(device, nullptr) << status.message;
  EXPECT_EQ(device->Path(), pair.slave_path());
  device->Close();

  EXPECT_EQ(OpenSerialLine("COM0", &status), nullptr);
  EXPECT_NE(status.message.find("COM0"), std::string::npos) << status.message;

  if (old != nullptr) {
    ::setenv("TARVO_PORTS_FILE", saved.c_str(), 1);
  } else {
    ::unsetenv("TARVO_PORTS_FILE");
  }
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace tarvo::platform
