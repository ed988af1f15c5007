// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

namespace www {

// Lets pending events run: one round of the event loop, posted events first, then every
// socket, timer and window event that is pending now, each handled completely (a read
// event with its own answer). The request handler runs it before it waits the display
// delay; the page import and the copy progress run it so that clients are answered while
// they work. Handlers it runs may run it again (nested rounds).
void ProcessPendingEvents();

} // namespace www
