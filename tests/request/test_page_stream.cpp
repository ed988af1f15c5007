// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Page frames over real TCP on loopback, for pages that go out in one piece and for
// pages that are streamed in chunks: byte for byte whatever the page holds and wherever
// its faults fall against the chunks, bounded memory for a page of any size, whole
// frames for pages that change while they are sent, and no reading for a client that
// has reset its connection.

#include "ServiceFixture.h"

#include "request/PageStream.h"
#include "request/PageText.h"
#include "request/PendingEvents.h"

#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace www;
using wwwtest::residentKiB;
using wwwtest::waitFor;

using wwwtest::kAddressSanitizer;

namespace {

const QByteArray kHeader = "<received from 10.0.0.7 >\r\n\r\n";
const QByteArray kEnd = "\r\n<end>";
constexpr qsizetype kChunk = PageStream::kChunk;

// Lines "Zeile <n>" with the given line end, up to at least size bytes.
QByteArray lines(qsizetype size, const QByteArray &end = "\r\n")
{
    QByteArray text;
    text.reserve(size + 32);
    for (int i = 0; text.size() < size; ++i)
        text.append("Zeile ").append(QByteArray::number(i)).append(end);
    return text;
}

// CR LF text of exactly size bytes whose last line ends at size.
QByteArray linesOfSize(qsizetype size)
{
    QByteArray text = lines(size);
    text.truncate(size - 2);
    return text.append("\r\n");
}

// Whether any page of the file is in the page cache; -1 when that cannot be told.
int cachedPages(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    void *map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(size_t((size + page - 1) / page));
    const bool known = ::mincore(map, size_t(size), resident.data()) == 0;
    ::munmap(map, size_t(size));
    if (!known)
        return -1;
    int count = 0;
    for (unsigned char r : resident)
        count += r & 1;
    return count;
}

// A body of a page frame as the protocol has it: lines that hold no CR, LF or NUL, each
// followed by CR LF.
bool isWholeLines(QByteArrayView body)
{
    if (body.isEmpty())
        return true;
    if (!body.endsWith("\r\n"))
        return false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\0' || (c == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'))
            || (c == '\n' && (i == 0 || body[i - 1] != '\r')))
            return false;
    }
    return true;
}

class PageStreamTest : public wwwtest::ServiceFixture
{
protected:
    void logged(const QByteArray &line) override { m_log << line; }

    // Sends one request and reads until the bytes received end with the end marker.
    QByteArray ask(QTcpSocket &client, const QByteArray &text)
    {
        client.write(text);
        client.flush();
        QByteArray data;
        waitFor(
            [&] {
                data.append(client.readAll());
                return data.endsWith(kEnd);
            },
            30000);
        return data;
    }

    // Sends a request and reads no more than 64 KiB of the answer: once they are there
    // and the server has to keep the rest of the frame for later, the stream is under way.
    void startSlowly(QTcpSocket &client, const QByteArray &text)
    {
        constexpr qint64 kTaken = 64 * 1024;
        client.setReadBufferSize(kTaken);
        client.write(text);
        client.flush();
        ASSERT_TRUE(waitFor([&] {
            return client.bytesAvailable() == kTaken && m_service->socket().unsentBytes() > 0;
        }));
    }

    QString pagePath(const char *name) const { return m_root + QString::fromLatin1(name); }

    QByteArrayList m_log;
};

struct FrameCase
{
    const char *name;
    QByteArray page;
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name << " (" << c.page.size() << " bytes)";
}

// A text of CR LF lines whose chunk edge (kChunk) falls on the byte at offset 0 of
// what follows: the given bytes are put there.
QByteArray atChunkEdge(const QByteArray &around)
{
    QByteArray text = linesOfSize(kChunk + 40);
    const qsizetype at = kChunk - around.size() / 2;
    text.replace(at, around.size(), around);
    return text;
}

// Byte for byte what the conversion of the whole page gives, whichever way the page
// goes out: in one piece, or streamed with whole lines as they are and the rest
// converted, cut into chunks anywhere.
class PageFrames : public PageStreamTest, public testing::WithParamInterface<FrameCase>
{
};

TEST_P(PageFrames, areTheWireTextOfTheWholePage)
{
    const FrameCase &c = GetParam();
    page(QStringLiteral("p/index.txt"), c.page);
    auto client = connectClient();
    const QByteArray frame = ask(*client, "REQUEST:p");
    const QByteArray expected = kHeader + PageLinesWireText(c.page) + kEnd;
    ASSERT_EQ(frame.size(), expected.size());
    // The first byte that differs, rather than megabytes of both.
    qsizetype differs = 0;
    while (differs < frame.size() && frame[differs] == expected[differs])
        ++differs;
    EXPECT_EQ(differs, frame.size()) << "first difference at " << differs;
    EXPECT_EQ(m_display.responseLabel(), "fertig");
    EXPECT_TRUE(m_reporter.errors.isEmpty());
    EXPECT_EQ(m_service->socket().unsentBytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageFrames,
    testing::Values(
        FrameCase {"empty", QByteArray()},
        FrameCase {"smallInWireForm", "Hallo\r\nWelt\r\n"},
        FrameCase {"smallWithLoneLfAndCr", "a\nb\rc\r\n"},
        FrameCase {"smallWithoutFinalLineEnd", "Hallo\r\nWelt"},
        FrameCase {"smallWithNul", QByteArray("vor\r\nmit\0nach\r\n", 15)},
        FrameCase {"justAboveOnePiece", linesOfSize(kStreamedPageFrom + 1)},
        FrameCase {"streamedInWireForm", linesOfSize(3 * kChunk + 1000)},
        FrameCase {"streamedLoneLf", lines(3 * kChunk, "\n")},
        FrameCase {"streamedLoneCr", lines(3 * kChunk, "\r")},
        FrameCase {"streamedWithoutFinalLineEnd", lines(2 * kChunk) + "letzte Zeile"},
        FrameCase {"streamedOneLongLine", QByteArray(2 * kChunk + 7, 'x')},
        FrameCase {"streamedNulInTheSecondChunk",
                   lines(kChunk + 500) + QByteArray(1, '\0') + lines(kChunk)},
        FrameCase {"crLfAcrossTheChunkEdge", atChunkEdge("\r\n")},
        FrameCase {"loneCrAtTheChunkEdge", atChunkEdge("x\rx")},
        FrameCase {"loneLfAtTheChunkEdge", atChunkEdge("x\nx")},
        FrameCase {"loneLfInTheLastChunkOnly", linesOfSize(2 * kChunk) + "a\nb\r\n"},
        FrameCase {"loneLfInTheFirstChunkOnly", "a\nb\r\n" + linesOfSize(2 * kChunk)},
        FrameCase {"endMarkerLinesKept", lines(kChunk, "\r\n<end>\r\n")}),
    [](const testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

// A 100 MiB page to a client that reads slowly: the server holds a chunk or two, not the
// page, and the frame arrives whole.
TEST_F(PageStreamTest, hundredMebibytePageToASlowReader_boundedMemory)
{
    constexpr qsizetype kPage = 100 * 1024 * 1024;
    const QString path = pagePath("big/index.txt");
    {
        QDir().mkpath(m_root + QStringLiteral("big"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A lone LF first, so that the first chunk is converted and the rest goes as it is.
        file.write("a\n");
        const QByteArray block = linesOfSize(1024 * 1024);
        while (file.size() < kPage)
            ASSERT_EQ(file.write(block), block.size());
    }
    // What the frame must be, made piece by piece as it is compared: the header, the
    // page with its first line end turned into CR LF, the end marker.
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const qint64 total = kHeader.size() + source.size() + 1 + kEnd.size();
    source.seek(2);
    QByteArray want = kHeader + "a\r\n";
    bool endQueued = false;
    const auto nextExpected = [&] {
        if (!want.isEmpty())
            return;
        want = source.read(1024 * 1024);
        if (want.isEmpty() && !endQueued) {
            want = kEnd;
            endQueued = true;
        }
    };

    const qint64 before = residentKiB();
    auto client = connectClient();
    startSlowly(*client, "REQUEST:big");
    qint64 peak = residentKiB();

    qint64 received = 0;
    qint64 firstDifference = -1;
    int steps = 0;
    while (received < total && waitFor([&] { return client->bytesAvailable() > 0; }, 20000)) {
        const QByteArray got = client->read(256 * 1024);
        for (qsizetype at = 0; at < got.size() && firstDifference < 0;) {
            nextExpected();
            const qsizetype n = qMin(want.size(), got.size() - at);
            if (n == 0 || QByteArrayView(got).sliced(at, n) != QByteArrayView(want).first(n))
                firstDifference = received + at;
            want.remove(0, n);
            at += n;
        }
        received += got.size();
        if (++steps % 40 == 0)
            peak = std::max(peak, residentKiB());
    }
    nextExpected();
    EXPECT_EQ(firstDifference, -1);
    EXPECT_EQ(received, total);
    EXPECT_TRUE(want.isEmpty() && endQueued) << "the frame ended early";
    std::printf("[ MEASURED ] 100 MiB page to a slow reader: process RSS %lld KiB before, "
                "%lld KiB at most while it was sent\n",
                qlonglong(before), qlonglong(peak));
    if (!kAddressSanitizer) {
        EXPECT_LT(peak - before, 16 * 1024) << "KiB more while the page was sent";
    }
    EXPECT_TRUE(waitFor([&] { return m_service->socket().unsentBytes() == 0; }));
}

// A page that changes while its frame is under way still gives a whole frame. Renamed
// over: the page as it was opened. Cut short in place: the page as if it had ended there
// (the line it was cut in ended), or, when the cut falls into what was sent already, the
// page up to some line end after the cut. Rewritten in place: some mixture of old and
// new, but in lines as the protocol has them.
TEST_F(PageStreamTest, pageChangedWhileBeingSent_frameStaysWhole)
{
    // Far more than the kernel buffers of a loopback connection take, so that most of
    // the page is still to be read when it changes.
    const QByteArray old = lines(64 * 1024 * 1024);
    enum class Change { RenameOver, Truncate, RewriteInPlace };
    const struct
    {
        const char *name;
        Change change;
        qsizetype cut;
    } cases[] = {
        {"renamed over", Change::RenameOver, 0},
        {"cut short ahead of what was sent", Change::Truncate, 40 * 1024 * 1024 + 5},
        {"cut short in what was sent already", Change::Truncate, 256 * 1024 + 5},
        {"rewritten in place", Change::RewriteInPlace, 0},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page(QStringLiteral("p/index.txt"), old);
        auto client = connectClient();
        startSlowly(*client, "REQUEST:p");
        if (c.change == Change::Truncate && c.cut < 16 * 1024 * 1024) {
            // A cut into what was sent: the server has sent past it first.
            const auto sent = [&] { return old.size() - m_service->socket().unsentBytes(); };
            ASSERT_TRUE(waitFor([&] { return sent() > c.cut; })) << sent() << " bytes sent";
        }

        const QByteArray path = QFile::encodeName(pagePath("p/index.txt"));
        // Other line ends and NULs, which would break the frame if they went out as
        // they are.
        const QByteArray other = QByteArray("neu\n\0neu\r", 9).repeated(8 * 1024 * 1024 / 9);
        switch (c.change) {
        case Change::RenameOver:
            page(QStringLiteral("p/new.txt"), other);
            ASSERT_EQ(::rename(QFile::encodeName(pagePath("p/new.txt")).constData(),
                               path.constData()),
                      0);
            break;
        case Change::Truncate:
            ASSERT_EQ(::truncate(path.constData(), off_t(c.cut)), 0);
            break;
        case Change::RewriteInPlace: {
            const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(::write(fd, other.constData(), size_t(other.size())), other.size());
            ::close(fd);
            break;
        }
        }

        client->setReadBufferSize(0);
        QByteArray frame;
        ASSERT_TRUE(waitFor(
            [&] {
                frame.append(client->readAll());
                return frame.endsWith(kEnd);
            },
            60000))
            << frame.size() << " bytes received";
        ASSERT_TRUE(frame.startsWith(kHeader));
        const QByteArrayView body = QByteArrayView(frame).sliced(
            kHeader.size(), frame.size() - kHeader.size() - kEnd.size());
        EXPECT_TRUE(isWholeLines(body)) << body.size() << " bytes of page";
        switch (c.change) {
        case Change::RenameOver:
            EXPECT_TRUE(body == old) << "not the page as it was opened";
            break;
        case Change::Truncate:
            if (c.cut > 16 * 1024 * 1024) {
                EXPECT_TRUE(body == PageLinesWireText(old.left(c.cut)));
            } else {
                EXPECT_GE(body.size(), c.cut);
                EXPECT_TRUE(body == QByteArrayView(old).first(qMin(body.size(), old.size())))
                    << "not the page up to a line end";
            }
            break;
        case Change::RewriteInPlace:
            break;
        }
        EXPECT_TRUE(m_reporter.errors.isEmpty());
        client.reset();
        ASSERT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
    }
}

// A client that has reset its connection before its frame is built costs no reading of
// a large page, also when the socket layer has not read the reset yet (as in a burst of
// them): the kernel is asked. The log and the displays go on as for any found page.
TEST_F(PageStreamTest, resetBeforeALargePage_pageNotRead)
{
    page(QStringLiteral("big/index.txt"), lines(8 * 1024 * 1024));
    const QString path = pagePath("big/index.txt");
    {
        // Out of the page cache, so that any read of it would bring pages back.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    if (cachedPages(path) != 0)
        GTEST_SKIP() << "the page cache keeps this file (tmpfs?): whether it was read cannot "
                        "be told";

    auto client = connectClient();
    m_service->setProcessEvents([&] {
        // The reset reaches the server's kernel at once; no event loop runs here, so the
        // socket layer has not read it when the handler goes on.
        linger hard {1, 0};
        ::setsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        client->abort();
    });
    m_display.setResponseLabel("vorher");
    client->write("REQUEST:big");
    client->flush();
    ASSERT_TRUE(waitFor([&] { return m_display.responseLabel() != "vorher"; }));
    m_service->setProcessEvents(&ProcessPendingEvents);

    EXPECT_EQ(m_display.responseLabel(), "fertig");
    EXPECT_EQ(m_log, QByteArrayList {"127.0.0.1  big\\index.txt"});
    EXPECT_EQ(cachedPages(path), 0) << "pages of the file were read";
    EXPECT_EQ(m_service->socket().unsentBytes(), 0);
    ASSERT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
    EXPECT_TRUE(m_reporter.errors.isEmpty()) << m_reporter.errors.join(u'\n').toStdString();
}

} // namespace
