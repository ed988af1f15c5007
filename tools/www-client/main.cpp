// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-client: sends "REQUEST:" + TARGET for each target on one connection and writes
// every response frame to stdout, byte for byte, as it arrives.

#include "os/Console.h"
#include "os/TcpStream.h"
#include "protocol/Wire.h"
#include "settings/CommandLine.h"
#include "settings/ProgramLog.h"
#include "text/LogLine.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace {

enum Exit { kOk = 0, kConnect = 3, kTimeout = 4, kClosed = 5, kIo = 6 };

const char kSynopsis[] = "www-client [--port N] [--timeout SECONDS] HOST TARGET...";

const char kHelp[] =
    "Usage: www-client [--port N] [--timeout SECONDS] HOST TARGET...\n"
    "\n"
    "Connects to the web simulation's server on HOST, sends \"REQUEST:\" followed by each\n"
    "TARGET, one after another on one connection, and writes each response frame to\n"
    "stdout unchanged as it arrives, up to the frame's end marker.\n"
    "\n"
    "Options (a value may also follow after '='; -- ends the options, so that a TARGET\n"
    "may begin with '-'):\n"
    "  --port N           server port, 1-65535 (default 5080)\n"
    "  --timeout SECONDS  how long the connection and the whole first frame, then each\n"
    "                     further frame may take, however steadily its bytes come;\n"
    "                     above 0 and at most 86400, fractions allowed (default 10)\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 every frame arrived; 2 usage; 3 no connection; 4 timeout (what\n"
    "arrived until then has been written); 5 the server closed the connection early;\n"
    "6 other I/O error.\n"
    "\n"
    "Examples:\n"
    "  www-client 10.0.0.7 server1\n"
    "  www-client --port 5081 localhost server1/docs/a.txt 10.0.0.7\n";

using Clock = std::chrono::steady_clock;
using www::os::TcpStream;

// One line on stderr; names typed on the command line may hold any bytes.
void say(const QByteArray &text)
{
    const QByteArray line = "www-client: " + www::LogLine(text, www::ProgramMessageLimit) + '\n';
    www::os::WriteAll(www::os::StandardStream::Error, line.constData(), line.size(), nullptr);
}

QByteArray said(const QString &systemText)
{
    return systemText.toLocal8Bit();
}

// The time a connection and a frame may take. It runs out while the server sends as
// well as while it is silent, and while a slow reader of stdout holds a write up.
Clock::time_point deadlineIn(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

int connectTo(TcpStream *stream, const QByteArray &host, quint16 port, Clock::time_point deadline)
{
    const QByteArray portText = QByteArray::number(port);
    switch (stream->connect(host, port, deadline)) {
    case TcpStream::Status::Ok:
        return kOk;
    case TcpStream::Status::HostNotFound:
        say("cannot find host " + host + ": " + said(stream->errorText()));
        return kConnect;
    case TcpStream::Status::TimedOut:
        say("no connection to " + host + " port " + portText + " within the timeout");
        return kTimeout;
    default:
        say("cannot connect to " + host + " port " + portText + ": " + said(stream->errorText()));
        return kConnect;
    }
}

// Returns an exit code.
int sendRequest(TcpStream *stream, const QByteArray &bytes, Clock::time_point deadline)
{
    switch (stream->send(bytes.constData(), bytes.size(), deadline)) {
    case TcpStream::Status::Ok:
        return kOk;
    case TcpStream::Status::TimedOut:
        say("the server did not take the request within the timeout");
        return kTimeout;
    default:
        say("send failed: " + said(stream->errorText()));
        return kClosed;
    }
}

// Writes bytes to stdout whole, unless the deadline passes while the reader takes
// nothing. Returns an exit code.
int writeOut(const char *data, qint64 size, Clock::time_point deadline)
{
    www::os::SystemError error;
    switch (www::os::WriteOutputBefore(data, size, deadline, &error)) {
    case www::os::WriteResult::Written:
        return kOk;
    case www::os::WriteResult::TimedOut:
        say("standard output did not take the answer within the timeout");
        return kTimeout;
    case www::os::WriteResult::Failed:
        break;
    }
    say("cannot write to standard output: " + said(error.text()));
    return kIo;
}

// Passes the bytes of one frame on to stdout as they come, until the bytes received end
// with the end marker. Only the marker's length of the frame is kept, to see its end
// across reads: whatever the server sends, memory stays the same. Returns an exit code.
int streamFrame(TcpStream *stream, Clock::time_point deadline)
{
    const QByteArrayView marker = www::kFrameEndView;
    const size_t markerLength = size_t(marker.size());
    char tail[16];
    size_t tailLength = 0; // the last bytes received, at most the marker's length
    static char buffer[65536];
    for (;;) {
        qint64 got = 0;
        switch (stream->receive(buffer, sizeof buffer, &got, deadline)) {
        case TcpStream::Status::Ok:
            break;
        case TcpStream::Status::TimedOut:
            say("no complete answer within the timeout");
            return kTimeout;
        case TcpStream::Status::Closed:
            if (stream->errorText().isEmpty())
                say("the server closed the connection before the end of the answer");
            else
                say("receive failed: " + said(stream->errorText()));
            return kClosed;
        default:
            say("waiting for the answer failed: " + said(stream->errorText()));
            return kIo;
        }
        if (const int written = writeOut(buffer, got, deadline); written != kOk)
            return written;
        const size_t received = size_t(got);
        if (received >= markerLength) {
            std::memcpy(tail, buffer + received - markerLength, markerLength);
            tailLength = markerLength;
        } else {
            const size_t keep = std::min(tailLength, markerLength - received);
            std::memmove(tail, tail + tailLength - keep, keep);
            std::memcpy(tail + keep, buffer, received);
            tailLength = keep + received;
        }
        if (tailLength == markerLength && std::memcmp(tail, marker.data(), markerLength) == 0)
            return kOk;
    }
}

} // namespace

int main(int argc, char **argv)
{
    www::CommandLine cli(QStringLiteral("www-client"), QString::fromLatin1(kSynopsis),
                         QString::fromLatin1(kHelp));
    cli.addOption({QStringLiteral("port")}, QStringLiteral("N"));
    cli.addOption({QStringLiteral("timeout")}, QStringLiteral("SECONDS"));
    if (const std::optional<int> exit = cli.parse(argc, argv, 2, -1))
        return *exit;
    std::optional<quint16> portNumber;
    std::optional<double> seconds;
    if (!cli.readPort(QStringLiteral("port"), &portNumber)
        || !cli.readSeconds(QStringLiteral("timeout"), &seconds))
        return www::kExitUsage;
    const quint16 port = portNumber.value_or(5080);
    // At most a day: fits an int of milliseconds.
    const int timeoutMs = int(seconds.value_or(10.0) * 1000);
    const QByteArrayList arguments = cli.arguments();
    const QByteArray host = arguments.first();

    www::os::UseBinaryStandardStreams();
    // The first frame's time includes the connection.
    Clock::time_point deadline = deadlineIn(timeoutMs);
    TcpStream stream;
    int exitCode = connectTo(&stream, host, port, deadline);
    for (qsizetype i = 1; exitCode == kOk && i < arguments.size(); ++i) {
        if (i > 1)
            deadline = deadlineIn(timeoutMs);
        exitCode = sendRequest(&stream, www::RequestMessage(arguments.at(i)), deadline);
        if (exitCode == kOk)
            exitCode = streamFrame(&stream, deadline);
    }
    return exitCode;
}
