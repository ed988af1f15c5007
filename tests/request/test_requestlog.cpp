// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/RequestLog.h"

#include <QList>
#include <gtest/gtest.h>

#include <chrono>

using www::RequestLog;

TEST(RequestLog, appendedLines_comeBackInOrderDecodedAsWindows1252)
{
    // The constructor needs no arguments, so a model can be created and filled without a view
    // attached.
    RequestLog log;
    log.append(QByteArrayLiteral("10.0.0.2  server1\\index.txt"));
    log.append(QByteArray());
    // The bytes 0xE4 and 0x80 do not form valid UTF-8; the data check below expects them read as
    // Windows-1252, giving ä and the euro sign.
    log.append(QByteArrayLiteral("not found \xE4\x80"));
    ASSERT_EQ(log.rowCount(), 3);
    EXPECT_EQ(log.line(0), QByteArrayLiteral("10.0.0.2  server1\\index.txt"));
    // An empty line still takes a row of its own, so the row count stays 3.
    EXPECT_EQ(log.line(1), QByteArray());
    EXPECT_EQ(log.data(log.index(2)).toString(), QStringLiteral("not found \u00E4\u20AC"));
    // Only the display role carries text; asking for EditRole gives an invalid variant.
    EXPECT_FALSE(log.data(log.index(2), Qt::EditRole).isValid());
}

TEST(RequestLog, append_signalsTheNewRowForTheView)
{
    RequestLog log;
    QList<std::pair<int, int>> inserted;
    QList<int> appended;
    QObject::connect(&log, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) {
                         inserted.append({first, last});
                     });
    QObject::connect(&log, &RequestLog::lineAppended, [&](int row) { appended.append(row); });
    log.append(QByteArrayLiteral("a"));
    log.append(QByteArrayLiteral("b"));
    // Each append inserts exactly one row at the end, so first and last both equal the new row's
    // index.
    EXPECT_EQ(inserted, (QList<std::pair<int, int>> {{0, 0}, {1, 1}}));
    EXPECT_EQ(appended, (QList<int> {0, 1}));
}

TEST(RequestLog, clear_removesEveryLineAndResetsTheView)
{
    RequestLog log;
    log.append(QByteArrayLiteral("a"));
    int resets = 0;
    QObject::connect(&log, &QAbstractItemModel::modelReset, [&] { ++resets; });
    log.clear();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(log.rowCount(), 0);
    // After clear, a row past the end gives an empty array rather than failing.
    EXPECT_EQ(log.line(0), QByteArray());
    log.append(QByteArrayLiteral("b"));
    EXPECT_EQ(log.line(0), QByteArrayLiteral("b"));
}

// A day of a busy class: a million log lines must stay small and appending must not slow
// down as the log grows.
TEST(RequestLog, aMillionLines_stayCompactAndAppendInConstantTime)
{
    RequestLog log;
    const QByteArray line = QByteArrayLiteral("192.168.100.123  server17\\index.txt");
    using Clock = std::chrono::steady_clock;
    auto timeThousand = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i)
            log.append(line);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The first thousand appends run on an empty log and the last thousand on one of 999,000
    // lines, so growth-dependent cost shows as a ratio.
    const double early = timeThousand();
    while (log.count() < 999'000)
        log.append(line);
    const double late = timeThousand();
    ASSERT_EQ(log.count(), 1'000'000);
    // The sample line is 35 bytes, so under 100 bytes per line leaves at most 65 bytes of overhead
    // per entry.
    const double perLine = double(log.memoryUsed()) / double(log.count());
    EXPECT_LT(perLine, 100.0) << "bytes per line of " << line.size() << ": " << perLine;
    // Generous, for a loaded machine: a cost that grew with the log would be 1000 times.
    EXPECT_LT(late, early * 20 + 0.05);
    EXPECT_EQ(log.line(999'999), line);
}
