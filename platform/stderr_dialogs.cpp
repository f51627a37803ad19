#include "platform/stderr_dialogs.h"

#include <iostream>

namespace tarvo::platform {

StderrDialogs::StderrDialogs() : StderrDialogs(std::cerr) {}

void StderrDialogs::ShowMessage(std::string_view text, std::string_view caption, MessageIcon) {
  Print(caption, text);
}

Answer StderrDialogs::AskYesNo(std::string_view text, std::string_view caption, MessageIcon,
                               Answer default_answer) {
  Print(caption, text);
  return default_answer;
}

Answer StderrDialogs::AskYesNoCancel(std::string_view text, std::string_view caption, MessageIcon,
                                     Answer default_answer) {
  Print(caption, text);
  return default_answer;
}

std::optional<std::string> StderrDialogs::InputText(std::string_view caption,
                                                    std::string_view prompt, std::string_view) {
  Print(caption, prompt);
  return std::nullopt;
}

std::optional<std::string> StderrDialogs::OpenFileName(std::string_view title, std::string_view,
                                                       std::string_view, std::string_view) {
  Print(title, {});
  return std::nullopt;
}

std::optional<std::string> StderrDialogs::SaveFileName(std::string_view title, std::string_view,
                                                       std::string_view, std::string_view) {
  Print(title, {});
  return std::nullopt;
}

void StderrDialogs::Print(std::string_view caption, std::string_view text) {
  std::string line;
  line.reserve(caption.size() + text.size() + 3);
  line += caption;
  if (!caption.empty() && !text.empty()) line += ": ";
  line += text;
  line += '\n';
  // Handed over in one call, so an unbuffered stderr gets the whole line in one write.
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
}

}  // namespace tarvo::platform
