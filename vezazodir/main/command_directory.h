#pragma once
// CommandDirectory: the "Command Directory" (CmdDir) without its widget: the tree of commands and
// folders, its file, the selection, "&Open", "&Save", "New Command Folder", "Save bytes as
// command", "Delete", double click, Enter and drag and drop. It asks the user through UserDialogs
// and keeps the packet editor showing the selected command.
//
// The tree view sits on a model over tree() (CommandTree announces every change); the view
// reports its selection with Select, and SetSelectionChanged tells it when a rule changes it.

#include <functional>
#include <string>
#include <string_view>

#include "platform/user_dialogs.h"
#include "vezazodir/main/command_tree.h"
#include "vezazodir/main/packet_editor.h"

namespace tarvo::vezazodir {

inline constexpr std::string_view kDefaultDirectoryFile = "commands.dir";
inline constexpr std::string_view kDirectoryFilter = "Command Directory|*.dir";
inline constexpr std::string_view kDirectoryExtension = "dir";
inline constexpr std::string_view kSaveChangesQuestion = "Save changes to Commands?";
inline constexpr std::size_t kMaxFolderName = 64;

enum class SaveOutcome : uint8_t {
  kSaved,
  kCancelled,  // the Save dialog was cancelled
  kFailed,     // the file could not be written (after the message)
};

class CommandDirectory {
 public:
  CommandDirectory(platform::UserDialogs& dialogs, PacketEditor& editor);

  CommandTree& tree() { return tree_; }
  const CommandTree& tree() const { return tree_; }

  /// True after any change to the tree; false after a successful save. Loading leaves it alone.
  bool DirectoryModified() const { return modified_; }
  /// The name last chosen in the Save dialog, at first LastFile; the Open dialog's starting name.
  const std::string& CurrentDirectoryFile() const { return current_file_; }
  void SetCurrentDirectoryFile(std::string file_name) { current_file_ = std::move(file_name); }
  /// The Open dialog's file name: "commands.dir" until the dialog is used, then the name chosen
  /// there (or the one it was offered when cancelled). LastFile receives it at exit.
  const std::string& OpenDialogFileName() const { return open_dialog_file_; }

  /// Empties the tree, then reads `file_name`. False (after "Could not read Command Directory
  /// file: ...") when the file cannot be read; true otherwise, also when a syntax error ("Error
  /// in ..., line: n") stopped the reading and only the items before it were kept.
  bool LoadCommandDirectory(const std::string& file_name);
  /// Writes the tree to `file_name` (atomically: a crash never leaves half a file). False after
  /// "Could not create Command Directory file: ..."; on success DirectoryModified becomes false
  /// and the editor shows the selection again.
  bool SaveCommandDirectory(const std::string& file_name);

  // ---- Menus and buttons ----
  /// "&Open": AskToSaveChanges, then the Open dialog; loads the chosen file.
  void Open();
  /// "&Save": the Save dialog; its name becomes CurrentDirectoryFile and the tree is saved there.
  SaveOutcome Save();
  /// When the tree changed: "Save changes to Commands?" (Yes, No, Cancel); Yes runs "&Save".
  /// False when the user chose Cancel. A save that fails (not one whose dialog was cancelled)
  /// asks again, so unsaved commands are never dropped by a failed write.
  bool AskToSaveChanges();
  /// "New Command Folder" (context menu).
  void NewCommandFolder();
  /// "Save bytes as command" (Button3): the editor's bytes as a new command named by the user.
  void SaveBytesAsCommand();
  /// "Delete" (context menu), with its confirmation.
  void Delete();

  // ---- Selection and sending ----
  DirectoryItem* Selected() const { return selected_; }
  /// The view's selection changed (also a right click on an item): the editor shows it.
  void Select(DirectoryItem* item);
  /// A click in the tree: the editor shows the selection; with none, Send is disabled.
  void Click();
  /// Double click: sends the selected command; disables Send on a folder or no selection.
  void DoubleClick();
  /// Enter in the tree: the editor's Send with whatever the editor holds.
  void EnterKey();
  /// Called with the new selection when a rule (not the view) changes it.
  void SetSelectionChanged(std::function<void(DirectoryItem*)> callback) {
    selection_changed_ = std::move(callback);
  }

  // ---- Drag and drop ----
  /// See command_drop.h.
  static bool CanDrop(const DirectoryItem& dragged, const DirectoryItem& target);
  /// Moves `dragged` as dropping it on `target` does; the tree counts as changed. An item dropped
  /// on itself stays where it is and changes nothing. False when the target does not accept it.
  bool Drop(DirectoryItem& dragged, DirectoryItem& target);

 private:
  void TreeChanged();
  void RefreshEditor();
  void SetSelected(DirectoryItem* item);

  platform::UserDialogs& dialogs_;
  PacketEditor& editor_;
  CommandTree tree_;
  DirectoryItem* selected_ = nullptr;
  bool modified_ = false;
  std::string current_file_{kDefaultDirectoryFile};
  std::string open_dialog_file_{kDefaultDirectoryFile};
  std::string save_dialog_file_{kDefaultDirectoryFile};
  std::function<void(DirectoryItem*)> selection_changed_;
};

}  // namespace tarvo::vezazodir
