#pragma once
// QtUserDialogs: the core's questions and messages as Qt message boxes, input boxes and file
// dialogs, modal over the main window.
//
// Texts cross the boundary as UTF-8 (captions, prompts, names the user types); file names as the
// file system encodes them.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/user_dialogs.h"

namespace tarvo::qtplatform {

/// "Command Directory|*.dir|All files (*.*)|*.*" as QFileDialog wants it:
/// "Command Directory (*.dir);;All files (*)". A description that already names its patterns in
/// brackets keeps only its words; several patterns joined by ';' become one list.
QString QtFileFilter(std::string_view filter);

class QtUserDialogs final : public platform::UserDialogs {
 public:
  /// The window the dialogs are centred over; may change (or be null) at any time.
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override;
  platform::Answer AskYesNo(std::string_view text, std::string_view caption,
                            platform::MessageIcon icon, platform::Answer default_answer) override;
  platform::Answer AskYesNoCancel(std::string_view text, std::string_view caption,
                                  platform::MessageIcon icon,
                                  platform::Answer default_answer) override;
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view initial) override;
  std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override;
  std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override;

 private:
  platform::Answer Ask(std::string_view text, std::string_view caption, platform::MessageIcon icon,
                       platform::Answer default_answer, bool with_cancel);
  std::optional<std::string> ChooseFile(bool save, std::string_view title, std::string_view filter,
                                        std::string_view default_extension,
                                        std::string_view initial_name);

  QPointer<QWidget> parent_;
};

}  // namespace tarvo::qtplatform
