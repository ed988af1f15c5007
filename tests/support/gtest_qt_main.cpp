// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#ifdef WWW_TEST_EPOLL
#include "request/EpollEventDispatcher.h"
#endif

#include <QCoreApplication>

#include <cstdio>

#include <gtest/gtest.h>

// GoogleTest inside a QCoreApplication, so core tests can use sockets and timers.
// Built with WWW_TEST_EPOLL (the request library's tests), WWW_TEST_EVENT_DISPATCHER=epoll
// runs them on the epoll dispatcher that www-serverd uses, instead of Qt's own.
int main(int argc, char **argv)
{
#if defined(WWW_TEST_EPOLL) && defined(__linux__)
    if (qgetenv("WWW_TEST_EVENT_DISPATCHER") == "epoll") {
        auto *dispatcher = new www::EpollEventDispatcher;
        if (!dispatcher->isValid()) {
            std::fprintf(stderr, "epoll dispatcher unavailable\n");
            return 1;
        }
        QCoreApplication::setEventDispatcher(dispatcher);
    }
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
