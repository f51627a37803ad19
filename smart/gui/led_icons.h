#pragma once
// The LED image buttons' pictures, drawn once at start-up: for each LED the four images of an
// image button ("U" normal, "D" pressed, "F" focused, "X" disabled). A lit LED is an enabled
// button, so it shows its "U" image (a red bar, or a blue dot for the ACL LED); a dark one is
// disabled and shows the grey "X" image.

#include <QIcon>
#include <QPixmap>

namespace tarvo::smart {

enum class LedShape { kBar, kDot };
enum class LedImage { kUp, kDown, kFocused, kDisabled };

/// One image of an LED; `size` is its edge in device-independent pixels.
QPixmap LedPixmap(LedShape shape, LedImage image, int size = 16);
/// All four images as one icon: Normal, Active (pressed), Selected (focused) and Disabled.
QIcon LedIcon(LedShape shape, int size = 16);

}  // namespace tarvo::smart
