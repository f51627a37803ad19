#include "vezazodir/gui/traffic_log_model.h"

#include <algorithm>

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;

TrafficLogModel::TrafficLogModel(TrafficLog& log, QObject* parent)
    : QAbstractListModel(parent),
      log_(log),
      rows_(static_cast<int>(log.size())),
      seen_total_(log.TotalAdded()) {
  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMillis);
  connect(&refresh_, &QTimer::timeout, this, &TrafficLogModel::CatchUp);
  log_.SetLinesChanged([this] { LinesChanged(); });
}

TrafficLogModel::~TrafficLogModel() {
  log_.SetLinesChanged({});
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TrafficLogModel::LogIndex(int row) const {
  if (row < 0 || row >= rows_) return -1;
  const uint64_t index = static_cast<uint64_t>(row) + ArrivedSinceCatchUp();
  return index < log_.size() ? static_cast<int>(index) : -1;
}

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() ||
      !checkIndex(index, CheckIndexOption::IndexIsValid))
    return {};
  const int line = LogIndex(index.row());
  // A line that fell out of the ring since the last catch-up shows empty until its row goes.
  if (line < 0) return QString();
  return FromUtf8(log_.Line(static_cast<std::size_t>(line)));
}

void TrafficLogModel::LinesChanged() {
  // Rows show lines by their age at the last catch-up; once that many lines have come in, the
  // newest rows would point past the ring and show empty. Catching up in time keeps them filled
  // even when a flood adds lines faster than the window paints.
  if (ArrivedSinceCatchUp() >= kCatchUpLines) {
    CatchUp();
  } else if (!refresh_.isActive()) {
    refresh_.start();
  }
}

void TrafficLogModel::CatchUp() {
  refresh_.stop();
  const uint64_t arrived = ArrivedSinceCatchUp();
  const auto held = static_cast<int>(log_.size());
  const uint64_t expected =
      std::min<uint64_t>(static_cast<uint64_t>(rows_) + arrived, kLogLineLimit);
  if (arrived >= kLogLineLimit || static_cast<uint64_t>(held) != expected) {
    // Cleared, or the whole ring was replaced: nothing of the old rows is left to keep.
    beginResetModel();
    rows_ = held;
    seen_total_ = log_.TotalAdded();
    endResetModel();
    return;
  }
  if (arrived == 0) return;
  const int fresh = static_cast<int>(arrived);
  if (const int dropped = rows_ + fresh - held; dropped > 0) {
    beginRemoveRows(QModelIndex(), rows_ - dropped, rows_ - 1);
    rows_ -= dropped;
    endRemoveRows();
  }
  beginInsertRows(QModelIndex(), 0, fresh - 1);
  rows_ += fresh;
  seen_total_ = log_.TotalAdded();
  endInsertRows();
}

}  // namespace tarvo::vezazodir
