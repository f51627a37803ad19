#include "smart/gui/led_icons.h"

#include <QPainter>

namespace tarvo::smart {

QPixmap LedPixmap(LedShape shape, LedImage image, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = shape == LedShape::kBar ? QColor(220, 30, 30) : QColor(30, 80, 220);
  if (image == LedImage::kDown) fill = fill.darker(140);
  if (image == LedImage::kDisabled) fill = QColor(150, 150, 150);
  painter.setPen(QPen(fill.darker(160), 1));
  painter.setBrush(fill);
  const qreal edge = size;
  if (shape == LedShape::kBar) {
    painter.drawRoundedRect(QRectF(1.5, edge * 0.3, edge - 3, edge * 0.4), 2, 2);
  } else {
    painter.drawEllipse(QRectF(edge * 0.2, edge * 0.2, edge * 0.6, edge * 0.6));
  }
  if (image == LedImage::kFocused) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, edge - 1, edge - 1));
  }
  return pixmap;
}

QIcon LedIcon(LedShape shape, int size) {
  QIcon icon;
  icon.addPixmap(LedPixmap(shape, LedImage::kUp, size), QIcon::Normal);
  icon.addPixmap(LedPixmap(shape, LedImage::kDown, size), QIcon::Active);
  icon.addPixmap(LedPixmap(shape, LedImage::kFocused, size), QIcon::Selected);
  icon.addPixmap(LedPixmap(shape, LedImage::kDisabled, size), QIcon::Disabled);
  return icon;
}

}  // namespace tarvo::smart
