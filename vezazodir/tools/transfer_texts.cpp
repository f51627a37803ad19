#include "vezazodir/tools/transfer_texts.h"

#include <fmt/format.h>

namespace tarvo::vezazodir {
namespace {

// "<prefix>m min [0]s sec", or `unknown` beyond 999 minutes.
std::string TimeText(std::string_view prefix, double seconds, std::string_view unknown) {
  if (!(seconds <= kLongestEstimateSeconds)) return std::string(unknown);  // NaN included
  const auto whole = seconds > 0 ? static_cast<uint64_t>(seconds) : uint64_t{0};
  return fmt::format("{}{} min {:02} sec", prefix, whole / 60, whole % 60);
}

}  // namespace

uint32_t TransferPercent(uint64_t done, uint64_t size) {
  if (size == 0) return 0;
  // done × 100 needs up to 71 bits.
  __extension__ using Wide = unsigned __int128;
  return static_cast<uint32_t>(Wide{done} * 100 / size);
}

std::string SendingCaption(uint32_t percent) {
  return fmt::format("Sending File  {}%", percent);
}

std::string TransferRateText(uint64_t bytes_in_half_second) {
  return fmt::format("Transfer rate: {} KByte/sec", bytes_in_half_second * 2 / 1024);
}

std::string AmountText(uint64_t done, uint64_t size) {
  return fmt::format("( {} bytes / {} bytes )", done, size);
}

std::string TimeTotalText(double seconds) {
  return TimeText("Time Total: ", seconds, kTimeTotalUnknown);
}

std::string TimeRemainingText(double seconds) {
  return TimeText("Time Remaining: ", seconds, kTimeRemainingUnknown);
}

uint64_t OverallRateKBytes(uint64_t size, uint64_t elapsed_seconds) {
  const uint64_t kbytes = size / 1024;
  return elapsed_seconds == 0 ? kbytes : kbytes / elapsed_seconds;
}

std::string OverallRateText(uint64_t kbytes_per_second) {
  return fmt::format("Overall transfer rate: {} KByte/sec", kbytes_per_second);
}

}  // namespace tarvo::vezazodir
