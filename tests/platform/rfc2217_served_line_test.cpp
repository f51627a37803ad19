// Rfc2217ServedLine, the serving side as a SerialLine, against Rfc2217Line over loopback: the order
// of bytes and breaks both ways (what velda-sim's transparent mode hangs on), output kept for a
// client that is not there yet, and Close waking a blocked read.
#include "platform/rfc2217_served_line.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rfc2217_line.h"

namespace tarvo::platform {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr ReadTimeouts kTenSeconds{kNoDeadline, 10'000};

// Reads until `bytes` data bytes came; returns them with "|B|" where a read found a break (a read
// ends at a break, so a break it counted was at its front). Reads end 50 ms after their last byte,
// so a run is not waited on longer than needed. `alone`: a break must come in a read of its own,
// as velda-sim needs to hand it to the model between the bytes around it.
std::string Items(SerialLine& line, std::size_t bytes, bool alone) {
  std::string seen;
  std::size_t data = 0;
  while (data < bytes) {
    uint8_t buffer[64];
    const uint32_t breaks = line.Counters().value_or(LineCounters{}).breaks;
    const TransferResult r = line.Read(buffer, sizeof buffer, ReadTimeouts{50, 10'000});
    EXPECT_TRUE(r.status) << r.status.message;
    const uint32_t now = line.Counters().value_or(LineCounters{}).breaks;
    if (r.bytes == 0 && now == breaks) break;  // nothing came in ten seconds
    EXPECT_TRUE(!alone || r.bytes == 0 || now == breaks) << "a break read together with bytes";
    for (uint32_t i = breaks; i < now; ++i) seen += "|B|";
    seen.append(buffer, buffer + r.bytes);
    data += r.bytes;
  }
  return seen;
}

Support Send(SerialLine& line, const std::string& text) {
  const TransferResult r =
      line.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 10'000);
  return r.bytes == text.size() && r.status ? Support::kDone : Support::kNotSupported;
}

class ServedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const SerialStatus started = served.Start();
    ASSERT_TRUE(started) << started.message;
    const SerialStatus opened = client.Open(served.Url());
    ASSERT_TRUE(opened) << opened.message;
  }

  Rfc2217ServedLine served;
  Rfc2217Line client;
};

TEST_F(ServedLineTest, AClientBreakSitsBetweenTheBytesAroundIt) {
  ASSERT_EQ(Send(client, "ab"), Support::kDone);
  ASSERT_EQ(client.SetBreak(true), Support::kDone);
  ASSERT_EQ(client.SetBreak(false), Support::kDone);
  ASSERT_EQ(Send(client, "cd"), Support::kDone);
  ASSERT_EQ(client.SetBreak(true), Support::kDone);
  ASSERT_EQ(client.SetBreak(false), Support::kDone);
  ASSERT_EQ(client.SetBreak(true), Support::kDone);
  ASSERT_EQ(Send(client, "e"), Support::kDone);
  EXPECT_EQ(Items(served, 5, true), "ab|B|cd|B||B|e");
  EXPECT_EQ(served.Counters()->breaks, 3u);
}

TEST_F(ServedLineTest, ABreakOfTheServedSideReachesTheClientInOrder) {
  ASSERT_TRUE(served.server().WaitForClient(10'000));
  ASSERT_EQ(Send(served, "xy\xff"), Support::kDone);
  ASSERT_EQ(served.SetBreak(true), Support::kDone);
  ASSERT_EQ(served.SetBreak(false), Support::kDone);
  ASSERT_EQ(Send(served, "z"), Support::kDone);

  EXPECT_EQ(Items(client, 4, false), "xy\xff|B|z");
}

TEST(ServedLine, OutputWithoutAClientWaitsForTheNextOne) {
  Rfc2217ServedLine served;
  ASSERT_TRUE(served.Start());
  ASSERT_EQ(Send(served, "ready"), Support::kDone);
  // What does not fit is refused, as a full line refuses it, never dropped in silence.
  const Bytes big(Rfc2217ServedLine::kHeldOutput, 0x55);
  EXPECT_EQ(served.Write(big.data(), big.size()).bytes, big.size() - 5);

  Rfc2217Line client;
  ASSERT_TRUE(client.Open(served.Url()));
  ASSERT_EQ(Send(served, "!"), Support::kDone);
  Bytes got(Rfc2217ServedLine::kHeldOutput + 1);
  std::size_t done = 0;
  while (done < got.size()) {
    const TransferResult r = client.Read(got.data() + done, got.size() - done, kTenSeconds);
    if (r.bytes == 0) break;
    done += r.bytes;
  }
  ASSERT_EQ(done, got.size());
  EXPECT_EQ(std::string(got.begin(), got.begin() + 5), "ready");
  EXPECT_EQ(got[5], 0x55);
  EXPECT_EQ(got.back(), '!');
}

TEST_F(ServedLineTest, CloseWakesABlockedRead) {
  auto read = std::async(std::launch::async, [&] {
    uint8_t byte = 0;
    return served.Read(&byte, 1, ReadTimeouts{kNoDeadline, kNoDeadline});
  });
  // The read is blocked (or not yet started); either way Close must end it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  served.Close();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(read.get().status.error, ECANCELED);
  EXPECT_FALSE(served.IsOpen());
}

TEST_F(ServedLineTest, InputPurgeKeepsTheBreaksAlreadyReceived) {
  ASSERT_EQ(Send(client, "old"), Support::kDone);
  ASSERT_EQ(client.SetBreak(true), Support::kDone);
  ASSERT_EQ(Send(client, "new"), Support::kDone);
  // The server answers in order, so once Configure has its answer the served side has the rest.
  ASSERT_TRUE(client.Configure(LineSettings{}));
  served.Purge(true, false);
  ASSERT_EQ(Send(client, "after"), Support::kDone);
  EXPECT_EQ(Items(served, 5, true), "|B|after");
}

}  // namespace
}  // namespace tarvo::platform
