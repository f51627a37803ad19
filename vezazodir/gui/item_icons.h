#pragma once
// The command directory's two images: image 0 for a command, image 1 for a folder. Drawn here
// rather than looked up in the desktop's icon theme, which costs more start-up time than the rest
// of the tree together and looks different on every desktop.

#include <QIcon>

namespace tarvo::vezazodir {

QIcon CommandIcon();
QIcon FolderIcon();

}  // namespace tarvo::vezazodir
