#pragma once
// The program's version text and the main window's caption made from it.

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::vezazodir {

inline constexpr std::string_view kMainWindowTitle = "Tarvo Vezazodir";
inline constexpr std::string_view kUnknownVersion = "?.?.?.?";

/// The four numbers of the build's version joined by points ("1.0.3.12"); nullopt when the build
/// carries none.
std::optional<std::string> ProgramVersion();

/// The about box's Label_Version: the version text, or "?.?.?.?".
std::string VersionText(const std::optional<std::string>& version);
/// "Tarvo Vezazodir    Version: 1.0.3.12" (or "... Version: ?.?.?.?").
std::string MainWindowCaption(const std::optional<std::string>& version);

}  // namespace tarvo::vezazodir
