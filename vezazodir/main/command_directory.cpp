#include "vezazodir/main/command_directory.h"

#include <optional>

#include "vezazodir/main/command_directory_file.h"
#include "vezazodir/main/command_drop.h"
#include "vezazodir/main/latin1_text.h"

namespace tarvo::vezazodir {
namespace {

using platform::Answer;
using platform::MessageIcon;

constexpr std::string_view kConfirmCaption = "Confirm";

}  // namespace

CommandDirectory::CommandDirectory(platform::UserDialogs& dialogs, PacketEditor& editor)
    : dialogs_(dialogs), editor_(editor) {}

bool CommandDirectory::LoadCommandDirectory(const std::string& file_name) {
  SetSelected(nullptr);
  tree_.Clear();
  return LoadDirectoryFile(file_name, tree_, dialogs_) != DirectoryLoad::kUnreadable;
}

bool CommandDirectory::SaveCommandDirectory(const std::string& file_name) {
  if (!SaveDirectoryFile(file_name, tree_, dialogs_)) return false;
  modified_ = false;
  RefreshEditor();
  return true;
}

bool CommandDirectory::AskToSaveChanges() {
  while (modified_) {
    switch (dialogs_.AskYesNoCancel(kSaveChangesQuestion, kConfirmCaption, MessageIcon::kQuestion,
                                    Answer::kYes)) {
      case Answer::kCancel: return false;
      case Answer::kNo: return true;
      case Answer::kYes:
        if (Save() != SaveOutcome::kFailed) return true;
        break;  // the commands are still unsaved: ask again
    }
  }
  return true;
}

void CommandDirectory::Open() {
  if (!AskToSaveChanges()) return;
  // The chooser shows the name that cancelling leaves as the Open dialog's file (LastFile).
  open_dialog_file_ = current_file_;
  const auto name = dialogs_.OpenFileName("Open Command Directory", kDirectoryFilter,
                                          kDirectoryExtension, current_file_);
  if (!name) return;
  open_dialog_file_ = *name;
  LoadCommandDirectory(*name);
}

SaveOutcome CommandDirectory::Save() {
  const auto name = dialogs_.SaveFileName("Save Command Directory", kDirectoryFilter,
                                          kDirectoryExtension, save_dialog_file_);
  if (!name) return SaveOutcome::kCancelled;
  save_dialog_file_ = *name;
  current_file_ = *name;
  return SaveCommandDirectory(*name) ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

void CommandDirectory::NewCommandFolder() {
  std::string initial;
  while (true) {
    const auto name = dialogs_.InputText("Input folder name", "Input folder name", initial);
    if (!name || name->empty()) return;
    if (Latin1Bytes(*name).size() <= kMaxFolderName) {
      if (selected_ != nullptr && selected_->level() == 0) {
        tree_.Insert(nullptr, static_cast<std::size_t>(tree_.RowOf(*selected_)), ItemKind::kFolder,
                     *name);
      } else {
        tree_.Append(nullptr, ItemKind::kFolder, *name);
      }
      TreeChanged();
      return;
    }
    dialogs_.ShowMessage(
        "Groupname can have max. " + std::to_string(kMaxFolderName) + " characters", "Length error",
        MessageIcon::kError);
    initial = *name;
  }
}

void CommandDirectory::SaveBytesAsCommand() {
  // Refuse a half-typed byte before the user names the command.
  auto bytes = editor_.BytesForCommand();
  if (!bytes) return;
  std::optional<std::string> name;
  while (true) {
    name = dialogs_.InputText("Comment for data packet", "Input comment", "");
    if (!name) return;
    if (!name->empty()) break;
    dialogs_.ShowMessage("Please fill in a comment to describe data packet", "Error",
                         MessageIcon::kNone);
  }
  DirectoryItem* added = nullptr;
  if (selected_ == nullptr) {
    added = tree_.Append(nullptr, ItemKind::kCommand, *name, std::move(*bytes));
  } else if (selected_->IsFolder()) {
    added = tree_.Append(selected_, ItemKind::kCommand, *name, std::move(*bytes));
  } else {
    added = tree_.Insert(selected_->parent(), static_cast<std::size_t>(tree_.RowOf(*selected_)),
                         ItemKind::kCommand, *name, std::move(*bytes));
  }
  if (selected_ != nullptr) SetSelected(added);
  TreeChanged();
}

void CommandDirectory::Delete() {
  if (selected_ == nullptr) {
    dialogs_.ShowMessage("You have to select a command or folder", kApplicationTitle,
                         MessageIcon::kNone);
    return;
  }
  const std::string question =
      selected_->IsFolder() ? "Delete Folder <" + selected_->name() + "> with all it's Commands ?"
                            : "Delete Command <" + selected_->name() + "> ?";
  if (dialogs_.AskYesNo(question, kConfirmCaption, MessageIcon::kQuestion, Answer::kNo) !=
      Answer::kYes) {
    return;
  }
  DirectoryItem* doomed = selected_;
  SetSelected(nullptr);
  tree_.Remove(doomed);
  TreeChanged();
}

void CommandDirectory::Select(DirectoryItem* item) {
  selected_ = item;
  RefreshEditor();
}

void CommandDirectory::Click() {
  RefreshEditor();
}

void CommandDirectory::DoubleClick() {
  if (tree_.empty()) return;
  if (selected_ == nullptr || selected_->IsFolder()) {
    editor_.SetSendEnabled(false);
    return;
  }
  editor_.Send();
}

void CommandDirectory::EnterKey() {
  editor_.Send();
}

bool CommandDirectory::CanDrop(const DirectoryItem& dragged, const DirectoryItem& target) {
  return vezazodir::CanDrop(dragged, target);
}

bool CommandDirectory::Drop(DirectoryItem& dragged, DirectoryItem& target) {
  if (!CanDrop(dragged, target)) return false;
  if (&dragged == &target) return true;
  const DropPlace place = PlaceForDrop(tree_, dragged, target);
  tree_.Move(&dragged, place.parent, place.row);
  TreeChanged();
  return true;
}

void CommandDirectory::TreeChanged() {
  modified_ = true;
  RefreshEditor();
}

void CommandDirectory::RefreshEditor() {
  if (selected_ == nullptr) {
    editor_.SetSendEnabled(false);
  } else if (selected_->IsFolder()) {
    editor_.ShowFolderInEditor();
  } else {
    editor_.ShowCommandInEditor(selected_->bytes());
  }
}

void CommandDirectory::SetSelected(DirectoryItem* item) {
  if (item == selected_) return;
  selected_ = item;
  if (selection_changed_) selection_changed_(item);
}

}  // namespace tarvo::vezazodir
