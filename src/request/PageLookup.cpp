// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageLookup.h"

#include "os/UniqueFd.h"
#include "pages/PosixPath.h"
#include "request/FileDescriptors.h"
#include "text/AsciiCase.h"

#include <QByteArrayList>

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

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

// Symbolic links one lookup follows at most, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// Names one walk opens at most. ".." in a link's text opens the directories above again
// from the web root, so links full of ".." in a deep tree could otherwise cost millions
// of calls for one request; no real page lies anywhere near this deep.
constexpr int kMaxSteps = 4096;

// How a page is opened for reading: a FIFO must not block the open (it would wait for a
// writer) and a terminal must not become the controlling one.
constexpr int kPageFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// An entry of the walk: found, not opened (nor followed, if it is a link).
constexpr int kEntryFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

std::atomic<bool> g_openat2 {true};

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

// The web root's directory, opened O_PATH, for the lookups of one thread. It is opened
// again when another root is asked for and when it is older than kRefreshMs, and a
// lookup that found nothing checks that it is still the directory at the root's path: a
// web root that is replaced or removed is seen at once, one that is moved away and
// another put in its place within kRefreshMs. Under load this spares two system calls
// per request (open and close of the root); a request now and then opens it anew.
class WebRootHandle
{
public:
    static constexpr qint64 kRefreshMs = 100;

    WebRootHandle() = default;
    WebRootHandle(const WebRootHandle &) = delete;
    WebRootHandle &operator=(const WebRootHandle &) = delete;
    ~WebRootHandle() { drop(); }

    // The descriptor for webRoot, or -1 when it cannot be opened; *reused says whether
    // it was open already.
    int get(const QByteArray &webRoot, bool *reused)
    {
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        *reused = m_fd.valid() && now - m_openedAt < kRefreshMs && webRoot == m_path;
        if (*reused)
            return m_fd.get();
        drop();
        // The root's own path is the configuration's and may pass through links.
        m_fd.reset(OpenDrawingOnReserve(
            [&] { return ::open(webRoot.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
        m_path = webRoot;
        m_openedAt = now;
        return m_fd.get();
    }

    // True (and the handle dropped) when the directory held is no longer the one at the
    // root's path: removed, or replaced by another.
    bool dropIfStale()
    {
        struct stat held;
        struct stat named;
        if (m_fd.valid() && ::fstat(m_fd.get(), &held) == 0 && held.st_nlink > 0
            && ::stat(m_path.constData(), &named) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            return false;
        drop();
        return true;
    }

    // The canonical path of the directory held; empty when unknown.
    const QByteArray &realPath()
    {
        if (m_realPath.isEmpty() && m_fd.valid()) {
            m_realPath = pathOfDescriptor(m_fd.get());
            if (m_realPath.isEmpty())
                m_realPath = posix::canonicalPath(m_path);
        }
        return m_realPath;
    }

    void drop()
    {
        m_fd.reset();
        m_realPath.clear();
    }

private:
    UniqueFd m_fd;
    QByteArray m_path;
    QByteArray m_realPath;
    qint64 m_openedAt = 0;
};

thread_local WebRootHandle t_webRoot;

// One call of openat2() with RESOLVE_BENEATH: the kernel resolves relative below root
// and refuses every step out of it ("..", absolute links, links that lead outside, also
// while names are being renamed). -1 for anything it refuses or cannot find, and when
// the kernel has no openat2() (remembered, so the call is not tried again).
int openBeneath(int root, const QByteArray &relative, int flags)
{
#if defined(__linux__) && defined(SYS_openat2)
    if (!g_openat2.load(std::memory_order_relaxed))
        return -1;
    open_how how {};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // relative begins with '/', which RESOLVE_BENEATH would refuse as absolute.
    const int fd = OpenDrawingOnReserve([&] {
        return int(::syscall(SYS_openat2, root, relative.constData() + 1, &how, sizeof how));
    });
    if (fd < 0 && errno == ENOSYS)
        g_openat2 = false;
    return fd;
#else
    Q_UNUSED(root);
    Q_UNUSED(relative);
    Q_UNUSED(flags);
    errno = ENOSYS;
    return -1;
#endif
}

// The entry of the directory dir whose name equals name without regard to ASCII letter
// case; of several, the first in byte order (so the choice does not depend on readdir
// order). Lists the directory through its own descriptor. Empty when there is none or the
// directory cannot be listed.
QByteArray findNameIgnoringCase(int dir, const QByteArray &name)
{
    if (name.size() > NAME_MAX)
        return {};
    // dir may be an O_PATH descriptor, which cannot be listed: "." opens the directory
    // itself again for reading, which no rename can change.
    UniqueFd listing(OpenDrawingOnReserve(
        [&] { return ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!listing.valid())
        return {};
    DIR *stream = ::fdopendir(listing.get());
    if (!stream)
        return {};
    listing.release(); // closedir() closes it
    QByteArray best;
    while (const dirent *entry = ::readdir(stream)) {
        const size_t length = std::strlen(entry->d_name);
        if (length != size_t(name.size())
            || !EqualsIgnoringAsciiCase(QByteArrayView(entry->d_name, qsizetype(length)), name)
            || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray candidate(entry->d_name, qsizetype(length));
        // QByteArray compares with memcmp, i.e. bytes as unsigned values.
        if (best.isEmpty() || candidate < best)
            best = candidate;
    }
    ::closedir(stream);
    return best;
}

// Adds the components of path to pending (a stack: the next component on top).
void pushComponents(std::vector<QByteArray> &pending, const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        pending.push_back(*it);
}

// What a lookup gives: the page's descriptor, opened for reading or (for ResolvePagePath)
// O_PATH; its size; and its path below the web root as found (after the walk only).
struct Found
{
    UniqueFd file;
    qint64 size = 0;
    QByteArray below;
};

// The lookup without the kernel's help: one openat(O_NOFOLLOW) per component, relative
// to the directory reached so far (the web root's descriptor at first). A name that is
// not there is looked for without regard to letter case in that directory's listing. A
// symbolic link is read through its own descriptor and its text walked in its place: ".."
// goes back one directory of this walk (never above the web root), an absolute text
// starts again at the web root when it names a place below the root's real path.
class DescriptorWalk
{
public:
    DescriptorWalk(int root, WebRootHandle &handle)
        : m_root(root)
        , m_handle(handle)
    {
    }

    PageRead run(const QByteArray &relative, bool forReading, Found *found)
    {
        std::vector<QByteArray> pending;
        pushComponents(pending, relative);
        int links = 0;
        while (!pending.empty()) {
            const QByteArray name = std::move(pending.back());
            pending.pop_back();
            if (name.isEmpty() || name == ".")
                continue;
            if (name == "..") {
                if (!climb())
                    return PageRead::Missing;
                continue;
            }
            const bool last = pending.empty();
            QByteArray actual;
            UniqueFd entry = openEntry(name, &actual);
            struct stat info;
            if (!entry.valid() || ::fstat(entry.get(), &info) != 0)
                return PageRead::Missing;

            if (S_ISLNK(info.st_mode)) {
                QByteArray text;
                if (++links > kMaxLinks || !readLink(entry.get(), &text))
                    return PageRead::Missing;
                if (text.startsWith('/') && !startAtRoot(&text))
                    return PageRead::Missing;
                pushComponents(pending, text);
            } else if (S_ISDIR(info.st_mode)) {
                if (last)
                    return PageRead::Missing; // a directory is no page
                m_dir = std::move(entry);
                m_names.append(actual);
            } else if (S_ISREG(info.st_mode) && last) {
                found->below = m_names.isEmpty() ? actual : m_names.join('/') + '/' + actual;
                found->size = qint64(info.st_size);
                if (!forReading) {
                    found->file = std::move(entry);
                    return PageRead::Read;
                }
                return openForReading(actual, found);
            } else {
                return PageRead::Missing; // FIFO, socket, device, or a file used as directory
            }
        }
        return PageRead::Missing; // ended on a directory, or on the web root itself
    }

private:
    int dir() const { return m_dir.valid() ? m_dir.get() : m_root; }

    // The entry name in the current directory, exactly or else in another letter case;
    // *actual gets its name as it is in the directory.
    UniqueFd openEntry(const QByteArray &name, QByteArray *actual)
    {
        if (++m_steps > kMaxSteps)
            return {};
        const auto open = [&](const QByteArray &n) {
            return UniqueFd(
                OpenDrawingOnReserve([&] { return ::openat(dir(), n.constData(), kEntryFlags); }));
        };
        UniqueFd entry = open(name);
        if (entry.valid() || errno != ENOENT) {
            *actual = name;
            return entry;
        }
        *actual = findNameIgnoringCase(dir(), name);
        return actual->isEmpty() ? UniqueFd() : open(*actual);
    }

    // Opens the regular file just found in the current directory for reading. The name
    // is opened again without following links, relative to the same directory
    // descriptor, so whatever stands there now lies inside the web root; it must still
    // be a regular file.
    PageRead openForReading(const QByteArray &name, Found *found)
    {
        UniqueFd page(OpenDrawingOnReserve(
            [&] { return ::openat(dir(), name.constData(), kPageFlags | O_NOFOLLOW); }));
        if (!page.valid()) {
            // Gone or replaced by a link meanwhile: as if it had not been there.
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR || errno == ENXIO)
                return PageRead::Missing;
            return PageRead::Failed;
        }
        struct stat info;
        if (::fstat(page.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return PageRead::Missing;
        found->size = qint64(info.st_size);
        found->file = std::move(page);
        return PageRead::Read;
    }

    // ".." from a link's text: the directory before the current one in this walk, opened
    // anew from the web root by the names as found (".." itself never goes to the
    // kernel, so a directory moved out of the web root meanwhile cannot lead out of it).
    bool climb()
    {
        if (m_names.isEmpty())
            return false; // above the web root
        m_names.removeLast();
        UniqueFd dir;
        for (const QByteArray &name : std::as_const(m_names)) {
            if (++m_steps > kMaxSteps)
                return false;
            const int parent = dir.valid() ? dir.get() : m_root;
            UniqueFd next(OpenDrawingOnReserve(
                [&] { return ::openat(parent, name.constData(), kEntryFlags | O_DIRECTORY); }));
            if (!next.valid())
                return false;
            dir = std::move(next);
        }
        m_dir = std::move(dir);
        return true;
    }

    // The text of the link that fd (O_PATH | O_NOFOLLOW) refers to.
    static bool readLink(int fd, QByteArray *text)
    {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlinkat(fd, "", buffer, sizeof buffer);
        if (length <= 0 || length >= ssize_t(sizeof buffer))
            return false;
        *text = QByteArray(buffer, qsizetype(length));
        return true;
    }

    // An absolute link text: when its leading components are those of the web root's
    // real path, *text becomes the rest and the walk goes on from the web root.
    bool startAtRoot(QByteArray *text)
    {
        const QByteArray &real = m_handle.realPath();
        if (real.isEmpty())
            return false;
        const QList<QByteArray> rootParts = real.split('/');
        const QList<QByteArray> parts = text->split('/');
        qsizetype i = 0;
        for (const QByteArray &rootPart : rootParts) {
            if (rootPart.isEmpty())
                continue;
            while (i < parts.size() && (parts[i].isEmpty() || parts[i] == "."))
                ++i;
            if (i == parts.size() || parts[i] != rootPart)
                return false;
            ++i;
        }
        *text = parts.mid(i).join('/');
        m_dir.reset();
        m_names.clear();
        return true;
    }

    const int m_root;
    WebRootHandle &m_handle;
    UniqueFd m_dir;            // the current directory; the web root while invalid
    QList<QByteArray> m_names; // the directories from the web root to it, as found
    int m_steps = 0;           // names opened so far
};

// Resolves mappedPath lexically, so that ".." can never climb above the web root,
// however the directories below it are linked. relative gets "/name" per component.
// False when the path leaves the web root, names the web root itself (a directory, no
// page) or holds a NUL byte.
bool resolveLexically(const QByteArray &webRoot, const QByteArray &mappedPath, QByteArray *relative)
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
            if (relative->isEmpty())
                return false; // above the web root
            relative->truncate(relative->lastIndexOf('/'));
        } else {
            relative->append('/');
            relative->append(data + begin, length);
        }
        begin = end + 1;
    }
    return !relative->isEmpty();
}

// Finds the page that relative names below webRoot, opened for reading, or O_PATH when
// not forReading (then always by the walk). A lookup that finds nothing on a root
// descriptor kept from before checks that the root is still the same directory and, if
// it is not, looks once more on the new one.
PageRead findPage(const QByteArray &webRoot, const QByteArray &relative, bool forReading,
                  Found *found)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = false;
        const int root = t_webRoot.get(webRoot, &reused);
        if (root < 0)
            return PageRead::Missing;

        PageRead result = PageRead::Missing;
        bool decided = false;
        if (forReading) {
            // The common case in one call; what the kernel refuses or cannot find (a
            // link that leaves and comes back, an absolute link, a name in another
            // letter case, a rename under way) is for the walk to decide.
            UniqueFd file(openBeneath(root, relative, kPageFlags));
            struct stat info;
            if (file.valid() && ::fstat(file.get(), &info) == 0) {
                decided = true;
                if (S_ISREG(info.st_mode)) {
                    found->file = std::move(file);
                    found->size = qint64(info.st_size);
                    result = PageRead::Read;
                }
            }
        }
        if (!decided)
            result = DescriptorWalk(root, t_webRoot).run(relative, forReading, found);
        if (result != PageRead::Missing || !reused || !t_webRoot.dropIfStale())
            return result;
    }
    return PageRead::Missing;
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

// The path that a report names: the web root's real path and the names as found, or
// what the kernel calls the open file.
QByteArray reportedPath(const QByteArray &webRoot, const QByteArray &below, int fd)
{
    if (below.isEmpty() && fd >= 0) {
        const QByteArray path = pathOfDescriptor(fd);
        if (!path.isEmpty())
            return path;
    }
    QByteArray root = t_webRoot.realPath();
    if (root.isEmpty())
        root = webRoot.endsWith('/') ? webRoot.chopped(1) : webRoot;
    return root.endsWith('/') ? root + below : root + '/' + below;
}

} // namespace

QByteArray ResolvePagePath(const QByteArray &webRoot, const QByteArray &mappedPath)
{
    DescriptorReserveScope reserve;
    QByteArray relative;
    if (!resolveLexically(webRoot, mappedPath, &relative))
        return {};
    Found found;
    if (findPage(webRoot, relative, false, &found) != PageRead::Read)
        return {};
    const QByteArray &root = t_webRoot.realPath();
    if (root.isEmpty())
        return {};
    return root.endsWith('/') ? root + found.below : root + '/' + found.below;
}

bool ReadPageFile(const QByteArray &path, QByteArray *content, QString *error)
{
    const auto fail = [&]() {
        if (error)
            *error = posix::cannotOpenText(path);
        return false;
    };
    if (path.contains('\0'))
        return fail();
    const UniqueFd fd(::open(path.constData(), kPageFlags));
    if (!fd.valid())
        return fail();
    struct stat info;
    const bool ok = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)
                    && readOpenFile(fd.get(), qint64(info.st_size), content);
    return ok ? true : fail();
}

void OpenedPage::close()
{
    m_fd.reset();
}

QByteArray OpenedPage::path() const
{
    return reportedPath(m_webRoot, m_below, m_fd.get());
}

QString OpenedPage::cannotReadText() const
{
    return posix::cannotOpenText(path());
}

PageRead OpenPage(const QByteArray &webRoot, const QByteArray &mappedPath, OpenedPage *page,
                  QString *error)
{
    // Declared first, so that it takes a released reserve back once the lookup's own
    // descriptors are closed (the page's, when it stays open, is taken back later).
    DescriptorReserveScope reserve;
    QByteArray relative;
    if (!resolveLexically(webRoot, mappedPath, &relative))
        return PageRead::Missing;
    Found found;
    const PageRead result = findPage(webRoot, relative, true, &found);
    if (result == PageRead::Failed && error)
        *error = posix::cannotOpenText(reportedPath(webRoot, found.below, found.file.get()));
    if (result == PageRead::Read) {
        page->close();
        page->m_fd = std::move(found.file);
        page->m_size = found.size;
        page->m_webRoot = webRoot;
        page->m_below = std::move(found.below);
    }
    return result;
}

bool ReadOpenedPage(const OpenedPage &page, QByteArray *content)
{
    QByteArray data;
    data.resize(qsizetype(page.size()));
    qsizetype used = 0;
    while (used < data.size()) {
        const ssize_t n = ::read(page.fd(), data.data() + used, size_t(data.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break; // shrunk since it was opened
        used += n;
    }
    data.truncate(used);
    *content = std::move(data);
    return true;
}

PageRead ReadPage(const QByteArray &webRoot, const QByteArray &mappedPath, QByteArray *content,
                  QString *error)
{
    OpenedPage page;
    const PageRead result = OpenPage(webRoot, mappedPath, &page, error);
    if (result != PageRead::Read)
        return result;
    QByteArray discarded;
    if (readOpenFile(page.fd(), page.size(), content ? content : &discarded))
        return PageRead::Read;
    if (error)
        *error = page.cannotReadText();
    return PageRead::Failed;
}

PageRead CheckPage(const QByteArray &webRoot, const QByteArray &mappedPath, QString *error)
{
    OpenedPage page;
    return OpenPage(webRoot, mappedPath, &page, error);
}

void SetOpenat2Enabled(bool enabled)
{
    g_openat2 = enabled;
}

} // namespace www
