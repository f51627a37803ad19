#pragma once
// The texts of the binary file sender's window and their arithmetic: percentages, amounts, rates
// and time estimates. Pure functions, so every label is tested without a window or a clock.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::vezazodir {

inline constexpr std::string_view kSendFileMenuItem = "S&end binary file";
inline constexpr std::string_view kSendFileCancelButton = "&Cancel";
inline constexpr std::string_view kSendFileReadErrorText =
    "Error reading file - file might be used by another program";
inline constexpr std::string_view kSendFileErrorCaption = "Error";
inline constexpr std::string_view kSendFileInitialCaption = "Sending File  0%";
inline constexpr std::string_view kTransferRateInitial = "Transfer rate: 0 KByte/sec";
inline constexpr std::string_view kAmountInitial = "( 0 bytes / ?? bytes )";
inline constexpr std::string_view kTimeRemainingUnknown = "Time Remaining: >999 minutes";
inline constexpr std::string_view kTimeTotalUnknown = "Time Total: >999 minutes";
/// Estimates above 999 minutes are shown as unknown.
inline constexpr double kLongestEstimateSeconds = 59940.0;

/// (done × 100 / size) rounded down, exact for any 64-bit size; 0 when size is 0.
uint32_t TransferPercent(uint64_t done, uint64_t size);
/// "Sending File  " and the percentage and "%".
std::string SendingCaption(uint32_t percent);
/// "Transfer rate: " and bytes × 2 / 1024 (the bytes of one 500 ms period) and " KByte/sec".
std::string TransferRateText(uint64_t bytes_in_half_second);
/// "( " done " bytes / " size " bytes )".
std::string AmountText(uint64_t done, uint64_t size);
/// "Time Total: " m " min " ss " sec", or kTimeTotalUnknown above 999 minutes.
std::string TimeTotalText(double seconds);
/// "Time Remaining: " m " min " ss " sec", or kTimeRemainingUnknown above 999 minutes.
std::string TimeRemainingText(double seconds);
/// size / 1024 divided by the whole seconds elapsed, or size / 1024 when none elapsed.
uint64_t OverallRateKBytes(uint64_t size, uint64_t elapsed_seconds);
/// "Overall transfer rate: " N " KByte/sec".
std::string OverallRateText(uint64_t kbytes_per_second);

}  // namespace tarvo::vezazodir
