// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageLookup.h"

#include "pages/Cp1252.h"

#include <QVarLengthArray>

#include <chrono>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#endif

namespace www {

namespace {

// realpath() as a byte array; empty on failure, with errno telling why.
QByteArray canonicalPath(const QByteArray &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.constData(), buffer))
        return {};
    return QByteArray(buffer);
}

bool isInsideRoot(const QByteArray &path, const QByteArray &root)
{
    // "/" as the web root: every other absolute path lies below it.
    if (root == "/")
        return path.size() > 1 && path.startsWith('/');
    return path.size() > root.size() + 1 && path.startsWith(root) && path[root.size()] == '/';
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(const char *a, const char *b, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// The entry of dir whose name equals name without regard to ASCII letter case; of
// several, the first in byte order (so the choice does not depend on readdir order).
// Empty when there is none or the directory cannot be listed.
QByteArray findNameIgnoringCase(const QByteArray &dir, const QByteArray &name)
{
    DIR *stream = ::opendir(dir.constData());
    if (!stream)
        return {};
    QByteArray best;
    while (const dirent *entry = ::readdir(stream)) {
        const size_t length = std::strlen(entry->d_name);
        if (length != size_t(name.size())
            || !equalsIgnoringAsciiCase(entry->d_name, name.constData(), name.size()))
            continue;
        const QByteArray candidate(entry->d_name, qsizetype(length));
        // QByteArray compares with memcmp, i.e. bytes as unsigned values.
        if (best.isEmpty() || candidate < best)
            best = candidate;
    }
    ::closedir(stream);
    return best;
}

// Walks the components below realRoot one by one: an existing exact name is taken as
// it is, otherwise a name that matches without regard to letter case. Returns the
// canonical path of the result, or empty when some component has no match.
QByteArray resolveIgnoringCase(const QByteArray &realRoot, const QByteArray &relative,
                               const QVarLengthArray<qsizetype, 16> &starts)
{
    QByteArray current = realRoot;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype begin = starts[i] + 1; // skip the '/'
        const qsizetype end = (i + 1 < starts.size()) ? starts[i + 1] : relative.size();
        const QByteArray name = relative.mid(begin, end - begin);

        QByteArray next = current + '/' + name;
        struct stat info;
        if (::lstat(next.constData(), &info) != 0) {
            if (errno != ENOENT)
                return {};
            const QByteArray match = findNameIgnoringCase(current, name);
            if (match.isEmpty())
                return {};
            next = current + '/' + match;
        }
        current = next;
    }
    return canonicalPath(current);
}

enum class Beneath { Found, Missing, Undecided };

#if defined(__linux__) && defined(SYS_openat2)
// The web root's directory, opened O_PATH, for the lookups of one thread. It is opened
// again when another root is asked for, when it is older than kRefreshMs, and before a
// lookup that failed on it is tried once more: a web root that is replaced or removed is
// seen at once, one that is moved away and another put in its place within kRefreshMs.
// Under load this spares two system calls per request (open and close of the root);
// a request now and then still opens it anew.
class WebRootHandle
{
public:
    static constexpr qint64 kRefreshMs = 100;

    WebRootHandle() = default;
    WebRootHandle(const WebRootHandle &) = delete;
    WebRootHandle &operator=(const WebRootHandle &) = delete;
    ~WebRootHandle() { drop(); }

    // The descriptor for webRoot; *reused says whether it was open already.
    int get(const QByteArray &webRoot, bool *reused)
    {
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        *reused = m_fd >= 0 && now - m_openedAt < kRefreshMs && webRoot == m_path;
        if (*reused)
            return m_fd;
        drop();
        m_fd = ::open(webRoot.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_path = webRoot;
        m_openedAt = now;
        return m_fd;
    }
    void drop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_path;
    qint64 m_openedAt = 0;
};

thread_local WebRootHandle t_webRoot;
#endif

// The common case in one kernel walk: openat2() with RESOLVE_BENEATH resolves relative
// below the web root's directory and refuses every step out of it ("..", absolute
// symbolic links, links that lead outside), so the two realpath() walks (one readlink()
// per component of root and page) are not needed. Returns the descriptor, or -1 for
// anything the kernel refuses or cannot find (a link that leaves and comes back, a name
// in another letter case, an old kernel, a sandbox that blocks the call): those go the
// long way, which gives the answers this shortcut must agree with.
int openBeneath(const QByteArray &webRoot, const QByteArray &relative, int flags)
{
#if defined(__linux__) && defined(SYS_openat2)
    open_how how {};
    how.flags = quint64(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        bool reused = false;
        const int root = t_webRoot.get(webRoot, &reused);
        if (root < 0)
            return -1;
        // relative begins with '/', which RESOLVE_BENEATH would refuse as absolute.
        const int fd =
            int(::syscall(SYS_openat2, root, relative.constData() + 1, &how, sizeof how));
        if (fd >= 0 || !reused)
            return fd;
        t_webRoot.drop(); // perhaps the root was replaced since it was opened
    }
#else
    Q_UNUSED(webRoot);
    Q_UNUSED(relative);
    Q_UNUSED(flags);
    errno = ENOSYS;
    return -1;
#endif
}

// The kernel's name for what fd refers to, which is its canonical path; empty if unknown.
QByteArray pathOfDescriptor(int fd)
{
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link, buffer, sizeof buffer);
    if (length > 0 && length < ssize_t(sizeof buffer) && buffer[0] == '/')
        return QByteArray(buffer, qsizetype(length));
    return {};
}

Beneath resolveBeneath(const QByteArray &webRoot, const QByteArray &relative, QByteArray *result)
{
    // O_PATH: finds the file without opening it.
    const int fd = openBeneath(webRoot, relative, O_PATH);
    if (fd < 0)
        return Beneath::Undecided;
    Beneath answer = Beneath::Undecided;
    struct stat info;
    if (::fstat(fd, &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            answer = Beneath::Missing;
        } else {
            *result = pathOfDescriptor(fd);
            if (!result->isEmpty())
                answer = Beneath::Found;
        }
    }
    ::close(fd);
    return answer;
}

// Reads the whole regular file behind fd, whose size fstat gave as size.
bool readOpenFile(int fd, qint64 size, QByteArray *content)
{
    // Sized from fstat plus one byte, so a file that stays the same is read with one
    // read(), short by that byte. A file that grows meanwhile fills it and is read on.
    QByteArray data;
    data.resize(qsizetype(size) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() + qMax<qsizetype>(64 * 1024, data.size() / 2));
        const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        used += n;
        // A regular file gives what it has: a short read is its end, and saves the
        // second read() per request that would only return 0.
        if (used < data.size())
            break;
    }
    data.truncate(used);
    if (content)
        *content = std::move(data);
    return true;
}

QString cannotOpen(const QByteArray &path)
{
    return QStringLiteral("Datei ") + fromCp1252(path)
           + QStringLiteral(" kann nicht geöffnet werden");
}

// Resolves mappedPath lexically, so that ".." can never climb above the web root,
// however the directories below it are linked. relative gets "/name" per component,
// starts the offset of each component's '/'. False when the path leaves the web root,
// names the web root itself (a directory, no page) or holds a NUL byte.
bool resolveLexically(const QByteArray &webRoot, const QByteArray &mappedPath, QByteArray *relative,
                      QVarLengthArray<qsizetype, 16> *starts)
{
    // The C calls would silently cut the path at a NUL byte.
    if (webRoot.isEmpty() || webRoot.contains('\0') || mappedPath.contains('\0'))
        return false;
    relative->reserve(mappedPath.size() + 1);
    const char *data = mappedPath.constData();
    const qsizetype size = mappedPath.size();
    qsizetype begin = 0;
    while (begin <= size) {
        qsizetype end = begin;
        while (end < size && data[end] != '\\' && data[end] != '/')
            ++end;
        const qsizetype length = end - begin;
        if (length == 0 || (length == 1 && data[begin] == '.')) {
            // empty component (runs of separators, leading separator) or "."
        } else if (length == 2 && data[begin] == '.' && data[begin + 1] == '.') {
            if (starts->isEmpty())
                return false; // above the web root
            relative->truncate(starts->back());
            starts->pop_back();
        } else {
            starts->append(relative->size());
            relative->append('/');
            relative->append(data + begin, length);
        }
        begin = end + 1;
    }
    return !starts->isEmpty();
}

} // namespace

QByteArray ResolvePagePath(const QByteArray &webRoot, const QByteArray &mappedPath)
{
    QByteArray relative;
    QVarLengthArray<qsizetype, 16> starts;
    if (!resolveLexically(webRoot, mappedPath, &relative, &starts))
        return {};

    QByteArray found;
    switch (resolveBeneath(webRoot, relative, &found)) {
    case Beneath::Found:
        return found;
    case Beneath::Missing:
        return {};
    case Beneath::Undecided:
        break;
    }

    const QByteArray realRoot = canonicalPath(webRoot);
    if (realRoot.isEmpty())
        return {};

    // Fast path: the exact name exists. Only a missing component is worth a directory
    // scan; any other failure (ENAMETOOLONG, ENOTDIR, EACCES, ELOOP) stays missing.
    QByteArray realFile = canonicalPath(realRoot + relative);
    if (realFile.isEmpty()) {
        if (errno != ENOENT)
            return {};
        realFile = resolveIgnoringCase(realRoot, relative, starts);
        if (realFile.isEmpty())
            return {};
    }

    // A symbolic link below the web root may point anywhere; judge the real path.
    if (!isInsideRoot(realFile, realRoot))
        return {};
    struct stat info;
    if (::stat(realFile.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return realFile;
}

bool ReadPageFile(const QByteArray &path, QByteArray *content, QString *error)
{
    const auto fail = [&]() {
        if (error)
            *error = cannotOpen(path);
        return false;
    };
    if (path.contains('\0'))
        return fail();

    // O_NONBLOCK: should a FIFO have been put in the page's place since the lookup,
    // open() must not hang the server waiting for a writer. It changes nothing for
    // regular files.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail();
    struct stat info;
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
                    && readOpenFile(fd, qint64(info.st_size), content);
    ::close(fd);
    return ok ? true : fail();
}

PageRead ReadPage(const QByteArray &webRoot, const QByteArray &mappedPath, QByteArray *content,
                  QString *error)
{
    QByteArray relative;
    QVarLengthArray<qsizetype, 16> starts;
    if (!resolveLexically(webRoot, mappedPath, &relative, &starts))
        return PageRead::Missing;

    // Found and read through one descriptor: what is read is what the lookup found.
    // O_NONBLOCK keeps a FIFO from hanging the open; it is then no regular file.
    const int fd = openBeneath(webRoot, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return PageRead::Missing;
        }
        const bool ok = readOpenFile(fd, qint64(info.st_size), content);
        if (!ok && error)
            *error = cannotOpen(pathOfDescriptor(fd));
        ::close(fd);
        return ok ? PageRead::Read : PageRead::Failed;
    }

    // Refused, not found, or found but not readable (the report names the file): the
    // long way decides.
    const QByteArray path = ResolvePagePath(webRoot, mappedPath);
    if (path.isEmpty())
        return PageRead::Missing;
    return ReadPageFile(path, content, error) ? PageRead::Read : PageRead::Failed;
}

} // namespace www
