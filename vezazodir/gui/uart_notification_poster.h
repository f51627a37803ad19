#pragma once
// The UART threads' notifications as queued calls on the GUI thread: the reader and writer threads
// only post, and `handler` runs later on the thread of `receiver`, in the order posted, as the
// window messages of the original did.

#include <QObject>
#include <functional>

#include "vezazodir/transport/uart_port.h"

namespace tarvo::vezazodir {

/// `receiver` must outlive every thread that calls the poster (the port's threads end in
/// UartClose, which the main window calls before it goes).
NotificationPoster MakeQueuedPoster(QObject* receiver, std::function<void(Notification)> handler);

}  // namespace tarvo::vezazodir
