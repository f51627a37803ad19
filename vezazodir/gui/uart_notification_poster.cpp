#include "vezazodir/gui/uart_notification_poster.h"

#include <QMetaObject>
#include <memory>

namespace tarvo::vezazodir {

NotificationPoster MakeQueuedPoster(QObject* receiver, std::function<void(Notification)> handler) {
  auto shared = std::make_shared<std::function<void(Notification)>>(std::move(handler));
  return [receiver, shared](Notification notification) {
    QMetaObject::invokeMethod(
        receiver, [shared, notification] { (*shared)(notification); }, Qt::QueuedConnection);
  };
}

}  // namespace tarvo::vezazodir
