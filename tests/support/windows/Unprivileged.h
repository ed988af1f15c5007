// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// Tests of files that cannot be read or written take rights away with POSIX mode bits and
// run their body as a user those bits stop. Windows has neither: a read-only attribute on
// a folder does not stop new files in it, and QFile::setPermissions cannot take the right
// to read away. Those tests are POSIX tests; each begins with
// WWWTEST_NEEDS_POSIX_RIGHTS(), which skips it here with the reason.

#include "GuardedChild.h"
#include "TestSupport.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <functional>

#define WWWTEST_NEEDS_POSIX_RIGHTS()                                                               \
    GTEST_SKIP() << "takes rights away with POSIX mode bits and runs as the user \"nobody\", "     \
                    "which Windows has neither of"

namespace wwwtest {

// Never reached: a test that calls it begins with WWWTEST_NEEDS_POSIX_RIGHTS().
inline void RunAsNobody(const QByteArrayList &, const std::function<void()> &, int = 30000)
{
    ADD_FAILURE() << "RunAsNobody on Windows: begin the test with WWWTEST_NEEDS_POSIX_RIGHTS()";
}

} // namespace wwwtest
