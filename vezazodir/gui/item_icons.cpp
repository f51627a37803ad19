#include "vezazodir/gui/item_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarvo::vezazodir {
namespace {

constexpr int kSize = 16;

QPixmap Canvas() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QIcon CommandIcon() {
  // A sheet with two rows of bytes.
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x17, 0x40, 0x8a), 1));
  painter.setBrush(QColor(0xf4, 0xf7, 0xfc));
  painter.drawRect(QRectF(2.5, 1.5, 11, 13));
  painter.setPen(QPen(QColor(0x2f, 0x6f, 0xd0), 1.5));
  for (const double y : {5.0, 8.0, 11.0}) painter.drawLine(QPointF(5, y), QPointF(11, y));
  return QIcon(pixmap);
}

QIcon FolderIcon() {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath folder;
  folder.moveTo(1.5, 3.5);
  folder.lineTo(6, 3.5);
  folder.lineTo(7.5, 5);
  folder.lineTo(14.5, 5);
  folder.lineTo(14.5, 13.5);
  folder.lineTo(1.5, 13.5);
  folder.closeSubpath();
  painter.setPen(QPen(QColor(0x9a, 0x6b, 0x10), 1));
  painter.setBrush(QColor(0xff, 0xd3, 0x4d));
  painter.drawPath(folder);
  painter.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
  return QIcon(pixmap);
}

}  // namespace tarvo::vezazodir
