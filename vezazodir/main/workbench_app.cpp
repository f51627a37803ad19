#include "vezazodir/main/workbench_app.h"

#include <filesystem>

#include "platform/data_dirs.h"
#include "vezazodir/main/program_version.h"

namespace tarvo::vezazodir {

using platform::MessageIcon;

WorkbenchApp::WorkbenchApp(WorkbenchOptions options, platform::UserDialogs& dialogs,
                           platform::Clipboard& clipboard, platform::Clock& clock,
                           NotificationPoster poster, WorkbenchWindow& window)
    : options_(std::move(options)),
      dialogs_(dialogs),
      window_(window),
      status_text_(kUartInitialStatus),
      settings_(options_.settings_path),
      stack_(std::move(poster), clock, dialogs),
      link_(stack_.port(), stack_.channel(), clock),
      editor_(dialogs, clipboard, link_),
      directory_(dialogs, editor_) {
  // Shown while the message about the loss is up.
  stack_.SetPortLostHandler([this] { SetStatus(std::string(kUartClosedStatus)); });
}

WorkbenchApp::~WorkbenchApp() {
  stack_.Close();
}

bool WorkbenchApp::Start() {
  settings_readable_ = settings_.Load();
  log().SetInterpretTraffic(settings_.InterpretTraffic());
  const std::string last_file = settings_.LastFile();
  directory_.SetCurrentDirectoryFile(last_file);
  LoadStartDirectory(last_file);

  if (!settings_readable_) {
    dialogs_.ShowMessage("Error while loading the settings!", "Error", MessageIcon::kError);
  }
  if (const std::string refused = LoadUartSettings(settings_.ini(), uart_settings_);
      !refused.empty()) {
    dialogs_.ShowMessage(refused, "Settings", MessageIcon::kWarning);
  }

  window_.SetCaption(MainWindowCaption(options_.version));
  window_.SetVersionText(VersionText(options_.version));

  if (!definitions().Load(dialogs_, options_.definitions_folder)) return false;
  ApplyUartSettings();
  return true;
}

void WorkbenchApp::LoadStartDirectory(const std::string& last_file) {
  // A first start finds no commands.dir in the working directory: the shipped sample stands in,
  // quietly. Saving still goes to the Save dialog's name, never over the sample.
  std::error_code error;
  if (last_file == kDefaultDirectoryFile && !std::filesystem::exists(last_file, error)) {
    if (const auto sample = platform::FindShippedFile(kDefaultDirectoryFile)) {
      directory_.LoadCommandDirectory(sample->string());
      return;
    }
  }
  directory_.LoadCommandDirectory(last_file);
}

bool WorkbenchApp::Shutdown() {
  if (shut_down_) return true;
  if (!directory_.AskToSaveChanges()) return false;
  stack_.Close();
  SetStatus(std::string(kUartNotOpenStatus));
  SaveSettings();
  definitions().Unload(dialogs_);
  shut_down_ = true;
  return true;
}

void WorkbenchApp::SaveSettings() {
  settings_.SetInterpretTraffic(log().InterpretTraffic());
  settings_.SetLastFile(directory_.OpenDialogFileName());
  if (!settings_.Save()) {
    dialogs_.ShowMessage("Ini file could not be saved!\nFile is write protected", "Warning",
                         MessageIcon::kWarning);
  }
  SaveUartSettings(settings_.ini(), uart_settings_);
  if (!settings_.Save()) {
    dialogs_.ShowMessage(
        "Error while saving the settings!\nSee if the \"settings.ini\" file is read only!", "Error",
        MessageIcon::kError);
  }
}

bool WorkbenchApp::ApplyUartSettings() {
  SetStatus(vezazodir::ApplyUartSettings(uart_settings_, port(), dialogs_));
  return port().UartIsOpen();
}

void WorkbenchApp::SetStatus(std::string text) {
  status_text_ = std::move(text);
  window_.SetStatusText(status_text_);
}

}  // namespace tarvo::vezazodir
