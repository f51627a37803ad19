#include "platform/fakes/fake_user_dialogs.h"

#include <fmt/format.h>

#include <ostream>
#include <stdexcept>

namespace tarvo::platform {
namespace {

std::string_view KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::kMessage: return "ShowMessage";
    case DialogKind::kYesNo: return "AskYesNo";
    case DialogKind::kYesNoCancel: return "AskYesNoCancel";
    case DialogKind::kInputText: return "InputText";
    case DialogKind::kOpenFileName: return "OpenFileName";
    case DialogKind::kSaveFileName: return "SaveFileName";
  }
  return "?";
}

std::string_view IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kNone: return "none";
    case MessageIcon::kInformation: return "information";
    case MessageIcon::kWarning: return "warning";
    case MessageIcon::kError: return "error";
    case MessageIcon::kQuestion: return "question";
  }
  return "?";
}

std::string_view AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kYes: return "Yes";
    case Answer::kNo: return "No";
    case Answer::kCancel: return "Cancel";
  }
  return "?";
}

std::string Describe(const DialogRecord& record) {
  std::string out = fmt::format("{}(text \"{}\", caption \"{}\", icon {}", KindName(record.kind),
                                record.text, record.caption, IconName(record.icon));
  if (record.default_answer) out += fmt::format(", default {}", AnswerName(*record.default_answer));
  if (!record.initial.empty()) out += fmt::format(", initial \"{}\"", record.initial);
  if (!record.filter.empty()) out += fmt::format(", filter \"{}\"", record.filter);
  if (!record.default_extension.empty()) {
    out += fmt::format(", extension \"{}\"", record.default_extension);
  }
  if (record.unanswered) out += ", UNANSWERED";
  return out + ")";
}

}  // namespace

DialogRecord DialogRecord::Message(std::string_view text, std::string_view caption,
                                   MessageIcon icon) {
  DialogRecord record;
  record.text = text;
  record.caption = caption;
  record.icon = icon;
  return record;
}

DialogRecord DialogRecord::YesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                                 Answer default_answer) {
  DialogRecord record = Message(text, caption, icon);
  record.kind = DialogKind::kYesNo;
  record.default_answer = default_answer;
  return record;
}

DialogRecord DialogRecord::YesNoCancel(std::string_view text, std::string_view caption,
                                       MessageIcon icon, Answer default_answer) {
  DialogRecord record = YesNo(text, caption, icon, default_answer);
  record.kind = DialogKind::kYesNoCancel;
  return record;
}

DialogRecord DialogRecord::Input(std::string_view caption, std::string_view prompt,
                                 std::string_view initial) {
  DialogRecord record = Message(prompt, caption, MessageIcon::kNone);
  record.kind = DialogKind::kInputText;
  record.initial = initial;
  return record;
}

DialogRecord DialogRecord::OpenFile(std::string_view title, std::string_view filter,
                                    std::string_view default_extension,
                                    std::string_view initial_name) {
  DialogRecord record = Message("", title, MessageIcon::kNone);
  record.kind = DialogKind::kOpenFileName;
  record.initial = initial_name;
  record.filter = filter;
  record.default_extension = default_extension;
  return record;
}

DialogRecord DialogRecord::SaveFile(std::string_view title, std::string_view filter,
                                    std::string_view default_extension,
                                    std::string_view initial_name) {
  DialogRecord record = OpenFile(title, filter, default_extension);
  record.kind = DialogKind::kSaveFileName;
  record.initial = initial_name;
  return record;
}

std::ostream& operator<<(std::ostream& out, const DialogRecord& record) {
  return out << Describe(record);
}

std::ostream& operator<<(std::ostream& out, DialogKind kind) {
  return out << KindName(kind);
}

void FakeUserDialogs::Clear() {
  records_.clear();
  answers_.clear();
  texts_.clear();
  file_names_.clear();
}

void FakeUserDialogs::ShowMessage(std::string_view text, std::string_view caption,
                                  MessageIcon icon) {
  records_.push_back(DialogRecord::Message(text, caption, icon));
}

Answer FakeUserDialogs::AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                                 Answer default_answer) {
  return Ask(DialogRecord::YesNo(text, caption, icon, default_answer));
}

Answer FakeUserDialogs::AskYesNoCancel(std::string_view text, std::string_view caption,
                                       MessageIcon icon, Answer default_answer) {
  return Ask(DialogRecord::YesNoCancel(text, caption, icon, default_answer));
}

std::optional<std::string> FakeUserDialogs::InputText(std::string_view caption,
                                                      std::string_view prompt,
                                                      std::string_view initial) {
  return Reply(DialogRecord::Input(caption, prompt, initial), texts_);
}

std::optional<std::string> FakeUserDialogs::OpenFileName(std::string_view title,
                                                         std::string_view filter,
                                                         std::string_view default_extension,
                                                         std::string_view initial_name) {
  return Reply(DialogRecord::OpenFile(title, filter, default_extension, initial_name), file_names_);
}

std::optional<std::string> FakeUserDialogs::SaveFileName(std::string_view title,
                                                         std::string_view filter,
                                                         std::string_view default_extension,
                                                         std::string_view initial_name) {
  return Reply(DialogRecord::SaveFile(title, filter, default_extension, initial_name), file_names_);
}

Answer FakeUserDialogs::Ask(DialogRecord record) {
  records_.push_back(std::move(record));
  if (answers_.empty()) Unanswered("no answer queued");
  const Answer answer = answers_.front();
  if (answer == Answer::kCancel && records_.back().kind == DialogKind::kYesNo) {
    Unanswered("the queued answer is Cancel, which a yes/no question does not offer");
  }
  answers_.pop_front();
  return answer;
}

std::optional<std::string> FakeUserDialogs::Reply(DialogRecord record,
                                                  std::deque<std::optional<std::string>>& queue) {
  records_.push_back(std::move(record));
  if (queue.empty()) Unanswered("no reply queued");
  std::optional<std::string> reply = std::move(queue.front());
  queue.pop_front();
  return reply;
}

void FakeUserDialogs::Unanswered(std::string_view why) {
  records_.back().unanswered = true;
  throw std::logic_error(fmt::format("FakeUserDialogs: {} for {}", why, Describe(records_.back())));
}

}  // namespace tarvo::platform
