// Any text as a command directory file: the tree stays two levels deep with names of 1 to 256
// bytes and commands of at most 340 bytes, an error names a line that exists, and what the writer
// makes of the tree reads back without error to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vezazodir/main/command_directory_file.h"

namespace {

using namespace tarvo::vezazodir;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || i + 1 == text.size()) ++lines;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CommandTree tree;
  const DirectoryReadResult result = ReadCommandDirectory(text, tree);
  Check(result.ok == (result.error_line == 0));
  Check(result.error_line <= LineCount(text));
  for (const DirectoryItem* item : tree.Items()) {
    Check(!item->name().empty() && item->name().size() <= kMaxStoredName);
    Check(item->bytes().size() <= kMaxCommandBytes);
    Check(item->level() == 0 || !item->IsFolder());
    Check(!item->IsFolder() || item->bytes().empty());
  }

  const std::string saved = WriteCommandDirectory(tree);
  CommandTree again;
  Check(ReadCommandDirectory(saved, again).ok);
  Check(WriteCommandDirectory(again) == saved);
  return 0;
}
