#pragma once
// How the core asks and tells the user without a windowing toolkit. The Qt programs answer with
// message boxes and file dialogs; the CLI prints "CAPTION: TEXT" on stderr and takes default
// answers; tests use FakeUserDialogs, which records everything shown and answers from a queue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::platform {

enum class MessageIcon : uint8_t { kNone, kInformation, kWarning, kError, kQuestion };
enum class Answer : uint8_t { kYes, kNo, kCancel };

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  /// Yes or No. `default_answer` is what a non-interactive front end takes.
  virtual Answer AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                          Answer default_answer) = 0;
  /// Yes, No or Cancel.
  virtual Answer AskYesNoCancel(std::string_view text, std::string_view caption, MessageIcon icon,
                                Answer default_answer) = 0;
  /// A line of text; nullopt when cancelled.
  virtual std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                               std::string_view initial) = 0;
  /// File choosers. `filter` uses the "Description (*.ext)|*.ext|All files (*.*)|*.*" form.
  /// `initial_name`: the file name the chooser starts with (empty: none).
  virtual std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter,
                                                  std::string_view default_extension,
                                                  std::string_view initial_name) = 0;
  virtual std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                                  std::string_view default_extension,
                                                  std::string_view initial_name) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(std::string_view text) = 0;
};

}  // namespace tarvo::platform
