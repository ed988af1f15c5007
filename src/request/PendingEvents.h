// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QEvent>

namespace www {

// Lets pending events run: one round of the event loop, posted events first, then every
// socket, timer and window event that is pending now, each handled completely (a read
// event with its own answer); last, the connection events that the round's socket
// notifiers found, in the order they arrived. The request handler runs it before it waits
// the display delay; the page import and the copy progress run it so that clients are
// answered while they work. Handlers it runs may run it again (nested rounds).
void ProcessPendingEvents();

// The type of the posted events that ProcessPendingEvents sends once more after its
// round. What has to wait until every notifier ready in a round has been activated (the
// server socket's queue of connection events) posts itself with this type, so that a
// round of its own still delivers what it found; any other event loop delivers it at the
// start of its next round, like every posted event.
QEvent::Type AfterRoundEventType();

} // namespace www
