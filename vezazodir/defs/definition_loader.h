#pragma once
// Reads Command.def and Event.def.
//
// The file is a sequence of lines (LF or CR LF). A line holding "%" anywhere is a comment; a line
// holding "#" anywhere ends the current definition (and an open structure block) and announces a
// new one, whose header is the next line:
//
//   #
//   43,0A,"SPP_ESTABLISH_LINK"     type and opcode in columns 1-5, then the quoted name
//   01,"Status"                    a fixed field of 0x01 bytes
//   V,"Name",T                     one length byte, then that many bytes; ",T" shows them as text
//   W,"Data"                       two length bytes (low first), then that many bytes
//   S                              one count byte, then the block that many times
//   {
//     06,"BD address"
//   }
//
// Messages go through UserDialogs with the caption "Error": an unreadable file ("Could not read
// Command definition file: Command.def"), and the first syntax error ("Error in Command.def, line:
// 12"; lines are counted from 1, comments and blank lines included). Reading stops after a syntax
// error, and what was read up to that line, the half-read record included, is kept: a syntax error
// does not fail the load.
//
// Decided here where the file format leaves room:
// - A line longer than 254 characters (the longest a definition line may be) that the loader has to
//   read as a header, parameter or member line is a syntax error on that line. Comment lines and
//   "#" lines may be of any length: they are recognised by a character anywhere in them.
// - A name is cut to its first 100 characters; the closing quote is the next double quote of the
//   line wherever it is, and ",T" right after it sets the text flag. A name without a closing quote
//   runs to the end of the line (at most 100 characters) and cannot carry the text flag.
// - A carriage return at the end of the last line, which has no line feed, is dropped as well.
// - A NUL character is an ordinary character (it is neither a digit nor a quote).

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/user_dialogs.h"
#include "vezazodir/defs/definition_set.h"

namespace tarvo::vezazodir {

/// "Command.def" or "Event.def": the plain name the files are looked for under.
std::string_view DefinitionFileName(DefinitionKind kind);

/// Builds a set from the text of a definition file.
DefinitionSet LoadDefinitionsFromText(std::string_view text, DefinitionKind kind,
                                      platform::UserDialogs& dialogs);

/// Reads the file at `file` (any path; which path to try is the caller's choice). nullopt, after
/// the "Could not read ..." message, when it cannot be opened or read.
std::optional<DefinitionSet> LoadDefinitions(const std::filesystem::path& file, DefinitionKind kind,
                                             platform::UserDialogs& dialogs);

/// Empties the set. Meeting a structure without members on the way shows "Error while unloading
/// commands" (or "... events"), as the program always has at exit; the records are freed all the
/// same.
void UnloadDefinitions(DefinitionSet& set, platform::UserDialogs& dialogs);

}  // namespace tarvo::vezazodir
