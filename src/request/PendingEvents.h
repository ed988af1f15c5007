// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QEvent>

class QObject;

namespace www {

// Lets pending events run: one round of the event loop, posted events first, then every
// socket, timer and window event that is pending now, each handled completely (a read
// event with its own answer); last, the connection events that arrived before or during
// the round, in the order they arrived (see below). The request handler runs it before
// it waits the display delay; the page import and the copy progress run it so that
// clients are answered while they work. Handlers it runs may run it again (nested rounds).
void ProcessPendingEvents();

// Events that must wait until every socket notifier ready in a round has been activated
// (the server socket's queue of connection events, delivered in the order they arrived).
// A receiver of them posts itself an event of AfterRoundEventType() for whichever event
// loop runs next, the main loop's or a modal window's. ProcessPendingEvents sends every
// registered receiver an event of RoundEndEventType() right after its round; until then
// (RoundIsOpen()) a posted after-round event that reaches the receiver waits for that,
// so that what is queued is delivered after the round has looked at every descriptor,
// together with what the round found, and not before it.
QEvent::Type AfterRoundEventType();
QEvent::Type RoundEndEventType();
void AddRoundEndReceiver(QObject *receiver);
void RemoveRoundEndReceiver(QObject *receiver);
// True while ProcessPendingEvents is inside its round, in the event loop that runs it; a
// modal window opened meanwhile runs a loop of its own, where it is false.
bool RoundIsOpen();

} // namespace www
