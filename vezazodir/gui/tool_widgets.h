#pragma once
// Pieces the workbench's tool windows share: their fixed-pitch text areas and the 8-bit texts the
// tools produce (dump lines, patch descriptions) as the windows show them.

#include <QFont>
#include <QString>
#include <string_view>

class QPlainTextEdit;

namespace tarvo::vezazodir {

/// The family asked for, falling back to the system's fixed-pitch font where it is not installed.
QFont FixedPitchFont(std::string_view family);

/// A read-only text area in that font, without word wrap.
QPlainTextEdit* MakeStatusArea(std::string_view family, QWidget* parent);

/// A tool's line: UTF-8 where it is valid UTF-8 (paths), else one character per byte (bytes read
/// from the module or a file), so no byte is lost to a replacement character.
QString FromToolText(std::string_view text);

}  // namespace tarvo::vezazodir
