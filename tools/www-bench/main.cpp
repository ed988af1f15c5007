// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-bench: load generator for the request protocol, and for HTTP/1.1 so that another
// web server can be measured with the same client. Keeps N connections open, each with
// exactly one request in flight: send "REQUEST:" + target and read until the bytes
// received end with "\r\n<end>" (or send a GET and read the header and Content-Length
// bytes of body), then send the next. One thread and epoll; an answer may arrive in any
// number of pieces, so only its first bytes and the last bytes of the stream are kept.

#include "protocol/Wire.h"
#include "settings/CommandLine.h"
#include "settings/ProgramLog.h"
#include "text/LogLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

const char kSynopsis[] = "www-bench [OPTIONS] HOST";

const char kHelp[] =
    "Usage: www-bench [OPTIONS] HOST\n"
    "\n"
    "Sends request messages to a WWW server of the web simulation over keep-alive\n"
    "connections and prints requests/s, latency percentiles and errors.\n"
    "Each connection has one request in flight: it sends \"REQUEST:\" and the target,\n"
    "reads until the received bytes end with \"\\r\\n<end>\", then sends the next.\n"
    "\n"
    "Options (a value may also follow after '='):\n"
    "  --port N           server port, 1-65535 (default 5080)\n"
    "  --connections N    simultaneous connections, 1-100000 (default 1)\n"
    "  --duration S       seconds to run, above 0 and at most 86400 (default 10;\n"
    "                     fractions allowed)\n"
    "  --requests N       stop after N answered requests (default: no limit)\n"
    "  --target T         request target (default \"index.txt\")\n"
    "  --http             speak HTTP/1.1 instead: keep-alive GET requests, answers\n"
    "                     framed by Content-Length (for measuring another web server\n"
    "                     with the same client)\n"
    "  --http-path P      the path of the GET requests, beginning with '/' (default\n"
    "                     \"/\"); implies --http\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "When the time is up or N requests are answered, the answers under way are read\n"
    "(not counted) and each connection is closed after its answer, so that the server\n"
    "sees orderly ends and no resets; at most 10 s are waited for them.\n"
    "\n"
    "Errors: failed connects, connections the server closed or reset, and frames that\n"
    "do not begin with \"<received from \" or that are a not-found or error frame (the\n"
    "target is expected to exist). A page line that reads \"<end>\" would end a frame\n"
    "early: benchmark pages must not contain one. With --http: answers whose status is\n"
    "not 200, without a Content-Length, or with bytes after the body.\n"
    "\n"
    "The last line of output is machine-readable:\n"
    "  RESULT requests=N seconds=S rps=R p50_us=A p99_us=B max_us=C errors=E bytes_per_s=X\n"
    "Exit status: 0 when requests were answered without errors, 1 otherwise (also when\n"
    "HOST cannot be resolved or reached), 2 for bad usage.\n";

// How long the answers under way at the end of a measurement may take.
constexpr uint64_t kDrainNs = 10'000'000'000;
constexpr const char *kEnd = www::kFrameEnd;
constexpr size_t kEndLength = sizeof www::kFrameEnd - 1;
const std::string kHeader(www::kHeaderStart.data(), size_t(www::kHeaderStart.size()));
// A not-found line's end, and the error frame's header end and first line.
const std::string kNotFoundLineEnd =
    std::string(www::kNotFoundEnd.data(), size_t(www::kNotFoundEnd.size())) + "\r\n";
const std::string kErrorStart = std::string("\r\n\r\n") + www::kErrorLine;
// Enough of a frame's beginning to see the header and the not-found or error line.
constexpr size_t kHeadKeep = 512;
// An HTTP header longer than this is refused (nginx sends about 250 bytes).
constexpr size_t kHttpHeadMax = 16 * 1024;

uint64_t nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// What one piece of received bytes did to the answer in progress.
enum class Progress { More, Answered, Failed };

// The answer to the request in flight on one connection, in the request protocol: its
// first bytes (to check the header and spot a not-found or error frame) and the last
// bytes of the stream (to spot the end marker in whatever pieces it arrives).
class FrameAnswer
{
public:
    void start()
    {
        m_head.clear();
        m_tailLength = 0;
    }

    Progress take(const char *data, size_t got)
    {
        if (m_head.size() < kHeadKeep)
            m_head.append(data, std::min(got, kHeadKeep - m_head.size()));
        if (got >= kEndLength) {
            std::memcpy(m_tail, data + got - kEndLength, kEndLength);
            m_tailLength = kEndLength;
        } else {
            char joined[2 * kEndLength];
            std::memcpy(joined, m_tail, m_tailLength);
            std::memcpy(joined + m_tailLength, data, got);
            const size_t total = m_tailLength + got;
            const size_t keep = std::min(total, kEndLength);
            std::memcpy(m_tail, joined + total - keep, keep);
            m_tailLength = keep;
        }
        if (m_tailLength < kEndLength || std::memcmp(m_tail, kEnd, kEndLength) != 0)
            return Progress::More; // the frame goes on in a later read
        if (m_head.compare(0, kHeader.size(), kHeader) != 0
            || m_head.find(kNotFoundLineEnd) != std::string::npos
            || m_head.find(kErrorStart) != std::string::npos)
            return Progress::Failed;
        return Progress::Answered;
    }

private:
    std::string m_head;
    char m_tail[kEndLength] = {};
    size_t m_tailLength = 0;
};

// The answer to a GET on a keep-alive connection: the header up to the empty line, then
// as many bytes of body as its Content-Length says. Only "200" counts as answered.
class HttpAnswer
{
public:
    void start()
    {
        m_head.clear();
        m_bodyLeft = 0;
        m_inBody = false;
    }

    Progress take(const char *data, size_t got)
    {
        if (!m_inBody) {
            const size_t before = m_head.size();
            m_head.append(data, got);
            const size_t end = m_head.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
            if (end == std::string::npos)
                return m_head.size() > kHttpHeadMax ? Progress::Failed : Progress::More;
            std::optional<uint64_t> length = contentLength(end);
            if (!length || m_head.compare(0, 13, "HTTP/1.1 200 ") != 0)
                return Progress::Failed;
            const size_t bodyHere = m_head.size() - (end + 4);
            if (bodyHere > *length)
                return Progress::Failed; // bytes after the body: nothing was asked for them
            m_bodyLeft = *length - bodyHere;
            m_inBody = true;
            return m_bodyLeft == 0 ? Progress::Answered : Progress::More;
        }
        if (got > m_bodyLeft)
            return Progress::Failed;
        m_bodyLeft -= got;
        return m_bodyLeft == 0 ? Progress::Answered : Progress::More;
    }

private:
    // The value of the Content-Length field among the header lines before headEnd.
    std::optional<uint64_t> contentLength(size_t headEnd) const
    {
        size_t line = m_head.find("\r\n");
        while (line != std::string::npos && line < headEnd) {
            line += 2;
            const size_t next = m_head.find("\r\n", line);
            const size_t colon = m_head.find(':', line);
            if (colon != std::string::npos && colon < next && colon - line == 14
                && strncasecmp(m_head.data() + line, "Content-Length", 14) == 0) {
                const char *p = m_head.data() + colon + 1;
                while (*p == ' ' || *p == '\t')
                    ++p;
                char *stop = nullptr;
                errno = 0;
                const unsigned long long value = std::strtoull(p, &stop, 10);
                if (stop == p || errno != 0)
                    return std::nullopt;
                return uint64_t(value);
            }
            line = next;
        }
        return std::nullopt;
    }

    std::string m_head;
    uint64_t m_bodyLeft = 0;
    bool m_inBody = false;
};

struct Connection
{
    int fd = -1;
    uint64_t sentAt = 0;
    size_t unsent = 0; // bytes of the request not yet taken by the kernel
    FrameAnswer frame;
    HttpAnswer http;
};

struct Options
{
    int port = 5080;
    int connections = 1;
    double duration = 10.0;
    uint64_t requests = 0;
    std::string target = "index.txt";
    bool http = false;
    std::string httpPath = "/";
    std::string host;
};

// Reads the command line into *options; the exit status when the program must end now.
std::optional<int> parseArguments(int argc, char **argv, Options *options)
{
    www::CommandLine cli(QStringLiteral("www-bench"), QString::fromLatin1(kSynopsis),
                         QString::fromLatin1(kHelp));
    cli.addOption({QStringLiteral("port")}, QStringLiteral("N"));
    cli.addOption({QStringLiteral("connections")}, QStringLiteral("N"));
    cli.addOption({QStringLiteral("duration")}, QStringLiteral("S"));
    cli.addOption({QStringLiteral("requests")}, QStringLiteral("N"));
    cli.addOption({QStringLiteral("target")}, QStringLiteral("T"));
    cli.addOption({QStringLiteral("http")});
    cli.addOption({QStringLiteral("http-path")}, QStringLiteral("P"));
    if (const std::optional<int> exit = cli.parse(argc, argv, 1, 1))
        return exit;
    std::optional<quint16> port;
    std::optional<qint64> connections;
    std::optional<double> duration;
    std::optional<qint64> requests;
    if (!cli.readPort(QStringLiteral("port"), &port)
        || !cli.readWholeNumber(QStringLiteral("connections"), 1, 100000, &connections)
        || !cli.readSeconds(QStringLiteral("duration"), &duration)
        || !cli.readWholeNumber(QStringLiteral("requests"), 1, qint64(1) << 62, &requests))
        return www::kExitUsage;
    options->port = port.value_or(quint16(options->port));
    options->connections = int(connections.value_or(options->connections));
    options->duration = duration.value_or(options->duration);
    options->requests = uint64_t(requests.value_or(0));
    if (cli.isSet(QStringLiteral("target")))
        options->target = cli.value(QStringLiteral("target")).toStdString();
    options->http = cli.isSet(QStringLiteral("http")) || cli.isSet(QStringLiteral("http-path"));
    if (cli.isSet(QStringLiteral("http-path"))) {
        const QByteArray path = cli.value(QStringLiteral("http-path"));
        // The path goes into the request line as it is: no blank, no line end.
        bool plain = path.startsWith('/');
        for (const char c : path)
            plain = plain && uchar(c) > ' ' && uchar(c) != 0x7f;
        if (!plain)
            return cli.usageError(QStringLiteral("--http-path: '%1' is not a path beginning "
                                                 "with '/' without blanks or control characters")
                                      .arg(QString::fromLatin1(path)));
        options->httpPath = path.toStdString();
    }
    if (options->http && cli.isSet(QStringLiteral("target")))
        return cli.usageError(
            QStringLiteral("--target: not used with --http; give the path with --http-path"));
    options->host = cli.arguments().first().toStdString();
    return std::nullopt;
}

bool resolve(const Options &options, sockaddr_in *address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(options.host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    *address = *reinterpret_cast<const sockaddr_in *>(result->ai_addr);
    address->sin_port = htons(uint16_t(options.port));
    freeaddrinfo(result);
    return true;
}

// A name from the command line for a line of output: control characters escaped.
std::string shown(const std::string &text)
{
    return www::LogLine(QByteArray::fromStdString(text), www::ProgramMessageLimit).toStdString();
}

double percentileUs(std::vector<uint64_t> &samples, double fraction)
{
    if (samples.empty())
        return 0;
    size_t index = size_t(fraction * double(samples.size()));
    if (index >= samples.size())
        index = samples.size() - 1;
    std::nth_element(samples.begin(), samples.begin() + long(index), samples.end());
    return double(samples[index]) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (const std::optional<int> exit = parseArguments(argc, argv, &options))
        return *exit;
    sockaddr_in address {};
    if (!resolve(options, &address)) {
        std::fprintf(stderr, "www-bench: cannot resolve %s\n", shown(options.host).c_str());
        return 1;
    }
    const std::string request =
        options.http ? "GET " + options.httpPath + " HTTP/1.1\r\nHost: " + options.host + "\r\n\r\n"
                     : www::kRequestPrefix + options.target;

    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        std::perror("www-bench: epoll_create1");
        return 1;
    }

    uint64_t errors = 0;
    std::vector<Connection> connections(size_t(options.connections));
    int open = 0;
    // Connect first, so that the set-up does not count as request time. A blocking
    // connect to a listening socket completes in the kernel even before the server has
    // accepted.
    for (size_t i = 0; i < connections.size(); ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            if (i == 0) {
                const int code = errno;
                std::fprintf(stderr, "www-bench: cannot connect to %s:%d: %s\n",
                             shown(options.host).c_str(), options.port, std::strerror(code));
                return 1;
            }
            ++errors;
            if (fd >= 0)
                close(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connections[i].fd = fd;
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        ++open;
    }

    std::vector<uint64_t> latencies;
    latencies.reserve(options.requests ? std::min<uint64_t>(options.requests, 50000000) : 1 << 20);
    uint64_t answered = 0;
    uint64_t bytes = 0;

    const auto closeConnection = [&](Connection &c) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        --open;
    };
    auto dropConnection = [&](Connection &c) {
        closeConnection(c);
        ++errors;
    };
    auto sendRequest = [&](Connection &c, size_t index) {
        c.frame.start();
        c.http.start();
        c.sentAt = nowNs();
        const ssize_t n = send(c.fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            dropConnection(c);
            return;
        }
        c.unsent = request.size() - size_t(n < 0 ? 0 : n);
        if (c.unsent > 0) {
            // Rare (a full send buffer): wait for room, then send the rest.
            epoll_event event {};
            event.events = EPOLLIN | EPOLLOUT;
            event.data.u64 = index;
            epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &event);
        }
    };

    const uint64_t start = nowNs();
    const uint64_t deadline = start + uint64_t(options.duration * 1e9);
    for (size_t i = 0; i < connections.size(); ++i) {
        if (connections[i].fd >= 0)
            sendRequest(connections[i], i);
    }

    std::vector<char> buffer(256 * 1024);
    std::vector<epoll_event> events(size_t(std::max(open, 1)));
    // When the measurement ends, the answers still under way are read (not counted)
    // and every connection is closed once it has nothing in flight, so that the server
    // sees an orderly end and no reset: to the desktop program, a reset is a connection
    // error that opens a message box.
    bool draining = false;
    uint64_t end = 0;
    const auto startDraining = [&](uint64_t now) {
        draining = true;
        end = now;
    };
    while (open > 0) {
        const uint64_t now = nowNs();
        if (!draining && now >= deadline)
            startDraining(now);
        if (draining && now >= end + kDrainNs)
            break; // what is still open is closed below, as before
        const uint64_t until = draining ? end + kDrainNs : deadline;
        const int timeoutMs = int(std::min<uint64_t>((until - now) / 1000000 + 1, 100));
        const int ready = epoll_wait(epoll, events.data(), int(events.size()), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("www-bench: epoll_wait");
            break;
        }
        for (int e = 0; e < ready; ++e) {
            const size_t index = size_t(events[size_t(e)].data.u64);
            Connection &c = connections[index];
            if (c.fd < 0)
                continue;
            if ((events[size_t(e)].events & EPOLLOUT) && c.unsent > 0) {
                const ssize_t n = send(c.fd, request.data() + request.size() - c.unsent, c.unsent,
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    c.unsent -= size_t(n);
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    dropConnection(c);
                    continue;
                }
                if (c.unsent == 0) {
                    epoll_event event {};
                    event.events = EPOLLIN;
                    event.data.u64 = index;
                    epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &event);
                }
            }
            if (!(events[size_t(e)].events & (EPOLLIN | EPOLLERR | EPOLLHUP)))
                continue;
            const ssize_t n = recv(c.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0) {
                dropConnection(c); // closed or reset by the server
                continue;
            }
            if (!draining)
                bytes += uint64_t(n);
            const Progress progress = options.http ? c.http.take(buffer.data(), size_t(n))
                                                   : c.frame.take(buffer.data(), size_t(n));
            if (progress == Progress::More)
                continue;
            if (progress == Progress::Failed && options.http) {
                // Where the next answer would begin is unknown: the connection is given up
                // (which counts the error).
                dropConnection(c);
                continue;
            }
            if (draining) {
                closeConnection(c);
                continue;
            }
            latencies.push_back(nowNs() - c.sentAt);
            ++answered;
            if (progress == Progress::Failed)
                ++errors; // a whole frame, but a not-found or error frame
            if (options.requests && answered >= options.requests) {
                startDraining(nowNs());
                closeConnection(c);
                continue;
            }
            sendRequest(c, index);
        }
    }
    if (!draining)
        end = nowNs();
    const double seconds = double(end - start) / 1e9;

    for (Connection &c : connections) {
        if (c.fd >= 0)
            close(c.fd);
    }
    close(epoll);

    const double rps = seconds > 0 ? double(answered) / seconds : 0;
    const double bps = seconds > 0 ? double(bytes) / seconds : 0;
    uint64_t maxNs = 0;
    for (uint64_t v : latencies)
        maxNs = std::max(maxNs, v);
    const double p50 = percentileUs(latencies, 0.50);
    const double p99 = percentileUs(latencies, 0.99);
    const double maxUs = double(maxNs) / 1000.0;

    std::printf("www-bench: %d connection(s) to %s:%d, %s \"%s\", %.2f s\n", options.connections,
                shown(options.host).c_str(), options.port, options.http ? "HTTP GET" : "target",
                shown(options.http ? options.httpPath : options.target).c_str(), seconds);
    std::printf("  requests   %llu (%.1f/s)\n", static_cast<unsigned long long>(answered), rps);
    std::printf("  bytes      %llu (%.2f MiB/s)\n", static_cast<unsigned long long>(bytes),
                bps / (1024.0 * 1024.0));
    std::printf("  latency    p50 %.1f us, p99 %.1f us, max %.1f us\n", p50, p99, maxUs);
    std::printf("  errors     %llu\n", static_cast<unsigned long long>(errors));
    std::printf("RESULT requests=%llu seconds=%.3f rps=%.1f p50_us=%.1f p99_us=%.1f max_us=%.1f "
                "errors=%llu bytes_per_s=%.0f\n",
                static_cast<unsigned long long>(answered), seconds, rps, p50, p99, maxUs,
                static_cast<unsigned long long>(errors), bps);
    return (answered > 0 && errors == 0) ? 0 : 1;
}
