// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/CopyTree.h"

#include "os/UniqueFd.h"
#include "pages/PosixPath.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace www {

namespace {

// The block size for copying and comparing; every block of a copy is one progress step.
constexpr qint64 BlockSize = 64 * 1024;

// One entry of the tree as listed before copying; size is the file's (or a link target's) size at
// listing time, 0 for a directory.
struct Item
{
    QByteArray relative; // "" for the root, else "a", "a/b.txt", ...
    bool isDirectory = false;
    qint64 size = 0;
};

class Copier
{
public:
    // A dry run drops progress, so it reports nothing.
    Copier(QByteArray sourceRoot, QByteArray targetRoot, CopyProgress *progress,
           const CopyTreeOptions &options)
        : m_sourceRoot(std::move(sourceRoot))
        , m_targetRoot(std::move(targetRoot))
        , m_progress(options.dryRun ? nullptr : progress)
        , m_options(options)
    {
    }

    CopyTreeResult run();

private:
    QByteArray sourcePath(const QByteArray &relative) const
    {
        return relative.isEmpty() ? m_sourceRoot : m_sourceRoot + '/' + relative;
    }
    QByteArray targetPath(const QByteArray &relative) const
    {
        return relative.isEmpty() ? m_targetRoot : m_targetRoot + '/' + relative;
    }

    void scan(const QByteArray &relative);
    bool insideFailedDirectory(const QByteArray &relative) const;
    bool copyDirectory(const Item &item);
    bool copyFile(const Item &item); // false = cancelled
    // ReplaceRule::UnlessNewer: whether the file at target stays, judged by what the two
    // descriptors show; records it in keptNewer when it does.
    bool keepsNewerTarget(const Item &item, const QByteArray &target, int sourceFd,
                          const struct stat &source);
    bool advance(qint64 amount);     // false = cancelled
    void fail(const QByteArray &path, const QString &message);

    QByteArray m_sourceRoot;
    // Set in run() before scan(); a link is copied only when its resolved path starts with this
    // root.
    QByteArray m_canonicalSourceRoot;
    QByteArray m_targetRoot;
    CopyProgress *m_progress;
    CopyTreeOptions m_options;
    // In pre-order: the root first, each directory before its contents, the names of each
    // directory sorted.
    QList<Item> m_items;
    // Relative paths of directories that could not be made; "" stands for the root and covers
    // everything.
    QList<QByteArray> m_failedDirectories;
    // Both count bytes plus one per item, the unit of CopyProgress::step().
    qint64 m_done = 0;
    qint64 m_total = 0;
    CopyTreeResult m_result;
};

QString withReason(const QString &text, int errnoValue)
{
    return text + QStringLiteral(": ") + posix::errorText(errnoValue);
}

qint64 modifiedNs(const struct stat &st)
{
    // 2 s and 5 ns since the epoch give 2000000005.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Whether two open regular files of the sizes given hold the same bytes; a read that fails
// counts as a difference.
bool holdSameBytes(int a, qint64 sizeA, int b, qint64 sizeB)
{
    if (sizeA != sizeB)
        return false;
    QByteArray blockA(BlockSize, Qt::Uninitialized);
    QByteArray blockB(BlockSize, Qt::Uninitialized);
    // Each round reads a block of a, then exactly as many bytes of b; b ending early (n == 0)
    // counts as a difference.
    for (qint64 offset = 0;;) {
        const ssize_t gotA = ::pread(a, blockA.data(), size_t(BlockSize), off_t(offset));
        if (gotA < 0)
            return false;
        qint64 gotB = 0;
        while (gotB < gotA) {
            const ssize_t n =
                ::pread(b, blockB.data() + gotB, size_t(gotA - gotB), off_t(offset + gotB));
            if (n <= 0)
                return false;
            gotB += n;
        }
        // When a ends, b must end at the same offset; the one-byte read catches b grown since its
        // size was taken.
        if (gotA == 0) {
            char extra = 0;
            return ::pread(b, &extra, 1, off_t(offset)) == 0; // both end here
        }
        if (std::memcmp(blockA.constData(), blockB.constData(), size_t(gotA)) != 0)
            return false;
        offset += gotA;
    }
}

// Creates path and its missing parents (mkdir -p); false with errno set on failure.
bool makePath(const QByteArray &path)
{
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    QByteArray trimmed = path;
    // Trailing slashes go so that lastIndexOf() finds the parent: "/a/b/" becomes "/a/b", parent
    // "/a".
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    // A slash at 0 ("/a") stops the recursion at the root; a path without one has no parent to
    // make.
    if (slash > 0 && !makePath(trimmed.left(slash)))
        return false;
    // EEXIST is accepted when the directory appeared between stat() and mkdir().
    return ::mkdir(trimmed.constData(), 0777) == 0 || errno == EEXIST;
}

void Copier::fail(const QByteArray &path, const QString &message)
{
    ++m_result.failedItems;
    if (m_progress)
        m_progress->itemFailed(path, message);
}

bool Copier::advance(qint64 amount)
{
    m_done += amount;
    // Without progress nothing can cancel.
    return !m_progress || m_progress->step(m_done, m_total);
}

void Copier::scan(const QByteArray &relative)
{
    const QByteArray dirPath = sourcePath(relative);
    DIR *dir = ::opendir(dirPath.constData());
    // The directory's own item is already listed, so it is still created, empty.
    if (!dir) {
        fail(dirPath, withReason(QStringLiteral("Ordner %1 kann nicht gelesen werden")
                                     .arg(posix::displayPath(dirPath)),
                                 errno));
        return;
    }
    QList<QByteArray> names;
    while (dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    // readdir() has no fixed order; bytewise sorting makes the copy's order repeatable.
    std::sort(names.begin(), names.end());

    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray rel = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray path = sourcePath(rel);
        const QString shown = posix::displayPath(path);
        struct stat st
        {
        };
        // lstat(), so a symbolic link is seen as a link and judged by its own rules below.
        if (::lstat(path.constData(), &st) != 0) {
            fail(path,
                 withReason(QStringLiteral("%1 kann nicht gelesen werden").arg(shown), errno));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Listed before its contents, so copyDirectory() makes it before any file inside is
            // written.
            m_items.append({rel, true, 0});
            scan(rel);
        } else if (S_ISREG(st.st_mode)) {
            m_items.append({rel, false, qint64(st.st_size)});
        } else if (S_ISLNK(st.st_mode)) {
            struct stat target
            {
            };
            if (::stat(path.constData(), &target) != 0) {
                fail(path, QStringLiteral("Verknüpfung %1 zeigt ins Leere und wird nicht kopiert")
                               .arg(shown));
            } else if (S_ISDIR(target.st_mode)) {
                fail(path, QStringLiteral("Verknüpfung %1 auf einen Ordner wird nicht kopiert")
                               .arg(shown));
            } else if (!S_ISREG(target.st_mode)
                       || !posix::canonicalPath(path).startsWith(m_canonicalSourceRoot + '/')) {
                fail(path, QStringLiteral("Verknüpfung %1 zeigt aus dem Ordner heraus und wird "
                                          "nicht kopiert")
                               .arg(shown));
            } else {
                // The link's target size, since the copy reads through the link.
                m_items.append({rel, false, qint64(target.st_size)});
            }
        } else {
            fail(
                path,
                QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht kopiert").arg(shown));
        }
    }
}

bool Copier::insideFailedDirectory(const QByteArray &relative) const
{
    for (const QByteArray &failed : m_failedDirectories) {
        // The '/' keeps a failed "a" from covering "ab".
        if (failed.isEmpty() || relative.startsWith(failed + '/'))
            return true;
    }
    return false;
}

bool Copier::copyDirectory(const Item &item)
{
    const QByteArray target = targetPath(item.relative);
    const QString shown = posix::displayPath(target);
    struct stat st
    {
    };
    // stat() follows links, so a link to a directory at the target counts as that directory.
    if (::stat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        fail(target, QStringLiteral("Ordner %1 kann nicht angelegt werden: dort liegt eine Datei")
                         .arg(shown));
        return false;
    }
    if (m_options.dryRun) {
        ++m_result.directoriesCreated;
        return true;
    }
    if (::mkdir(target.constData(), 0777) != 0) {
        fail(target,
             withReason(QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(shown), errno));
        return false;
    }
    ++m_result.directoriesCreated;
    return true;
}

bool Copier::copyFile(const Item &item)
{
    const QByteArray source = sourcePath(item.relative);
    const QByteArray target = targetPath(item.relative);
    const QString shownTarget = posix::displayPath(target);

    struct stat existing
    {
    };
    if (::stat(target.constData(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        fail(target, QStringLiteral("Datei %1 kann nicht ersetzt werden: dort liegt ein Ordner")
                         .arg(shownTarget));
        // A skipped file still advances by its listed size plus one, so done reaches total.
        return advance(item.size + 1);
    }

    // O_NONBLOCK, so a FIFO put in the file's place after listing cannot block the open; fstat()
    // then rejects it as not regular.
    UniqueFd in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st
    {
    };
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno belongs to open() only when the open failed; fstat() failing or a non-regular file
        // is reported as EINVAL.
        const int reason = !in.valid() ? errno : EINVAL;
        fail(source, withReason(QStringLiteral("Datei %1 kann nicht gelesen werden")
                                    .arg(posix::displayPath(source)),
                                reason));
        return advance(item.size + 1);
    }

    if (m_options.replace == ReplaceRule::UnlessNewer
        && keepsNewerTarget(item, target, in.get(), st))
        return advance(item.size + 1);
    // Counted after the newer-target check, so a kept file is not among the files a dry run would
    // copy.
    if (m_options.dryRun) {
        ++m_result.filesCopied;
        return advance(item.size + 1);
    }

    QByteArray tempPath;
    // The temporary file lies beside the target, on the same file system, so rename() can replace
    // it atomically.
    UniqueFd out(posix::createTempBeside(target, st.st_mode & 0777, &tempPath));
    if (!out.valid()) {
        const int reason = errno;
        fail(target,
             withReason(QStringLiteral("Datei %1 kann nicht erstellt werden").arg(shownTarget),
                        reason));
        return advance(item.size + 1);
    }

    // From here on every way out closes both and removes the temporary file unless it
    // became the target.
    bool renamed = false;
    bool cancelled = false;
    QString failure;
    QByteArray failurePath = target;
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::read(in.get(), block.data(), size_t(block.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failure = withReason(QStringLiteral("Datei %1 kann nicht gelesen werden")
                                     .arg(posix::displayPath(source)),
                                 errno);
            failurePath = source;
            break;
        }
        if (got == 0)
            break;
        if (!posix::writeAll(out.get(), block.constData(), got)) {
            failure = withReason(
                QStringLiteral("Datei %1 kann nicht geschrieben werden").arg(shownTarget), errno);
            break;
        }
        // The size listed may differ from what is read now; keep done within total.
        const qint64 step = qMin<qint64>(got, qMax<qint64>(item.size - copied, 0));
        copied += got;
        if (!advance(step)) {
            cancelled = true;
            break;
        }
    }
    // The source is closed before the copy is finished off.
    in.reset();

    if (failure.isEmpty() && !cancelled) {
        ::fchmod(out.get(), st.st_mode & 0777); // the umask must not narrow the copy
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
        // fsync() before rename(), so the file that takes the name holds its data on disk.
        if (::fsync(out.get()) != 0)
            failure = withReason(
                QStringLiteral("Datei %1 kann nicht geschrieben werden").arg(shownTarget), errno);
    }
    // Closed by hand: a write's last error can show only in what close() says.
    if (::close(out.release()) != 0 && failure.isEmpty() && !cancelled)
        failure = withReason(
            QStringLiteral("Datei %1 kann nicht geschrieben werden").arg(shownTarget), errno);
    if (failure.isEmpty() && !cancelled) {
        // rename() replaces whatever has the target's name, a symbolic link itself included.
        if (::rename(tempPath.constData(), target.constData()) == 0)
            renamed = true;
        else
            failure = withReason(
                QStringLiteral("Datei %1 kann nicht ersetzt werden").arg(shownTarget), errno);
    }
    // Any failure or cancel leaves no temporary file behind.
    if (!renamed)
        ::unlink(tempPath.constData());
    // A cancelled file is neither counted nor reported.
    if (cancelled)
        return false;
    if (!failure.isEmpty()) {
        fail(failurePath, failure);
        // The remainder of the listed size plus one: listed 100, 40 copied before a write failed,
        // advance by 61.
        return advance(qMax<qint64>(item.size - copied, 0) + 1);
    }
    ++m_result.filesCopied;
    return advance(qMax<qint64>(item.size - copied, 0) + 1);
}

bool Copier::keepsNewerTarget(const Item &item, const QByteArray &target, int sourceFd,
                              const struct stat &source)
{
    // Judged by the file itself, not by a name looked at once more later: a symbolic link
    // is not followed (and counts as no regular file, which the copy replaces).
    UniqueFd existing(::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat st
    {
    };
    FileVersion destination;
    // destination stays {false, 0} when the open fails (missing, or a symbolic link, refused by
    // O_NOFOLLOW) or the file is not regular; that means Replace.
    if (existing.valid() && ::fstat(existing.get(), &st) == 0 && S_ISREG(st.st_mode))
        destination = {true, modifiedNs(st)};
    const FileVersion incoming {true, modifiedNs(source)};
    // Called only when destination is regular, so existing is open then.
    const ReplaceChoice choice = ChooseReplace(destination, incoming, [&] {
        return holdSameBytes(existing.get(), qint64(st.st_size), sourceFd, qint64(source.st_size));
    });
    if (choice == ReplaceChoice::Replace)
        return false;
    m_result.keptNewer.append({item.relative, destination.modifiedNs, incoming.modifiedNs});
    return true;
}

CopyTreeResult Copier::run()
{
    // The source's canonical root, taken once, before scan() compares link targets with it.
    m_canonicalSourceRoot = posix::canonicalPath(m_sourceRoot);
    m_items.append({QByteArray(), true, 0});
    scan(QByteArray());
    // A root holding one directory and one 10-byte file gives 1 + 1 + 11 = 13.
    for (const Item &item : std::as_const(m_items))
        m_total += item.size + 1;

    // The first step(0, total) lets the caller cancel before anything is written.
    if (!advance(0)) {
        m_result.cancelled = true;
        return m_result;
    }
    for (const Item &item : std::as_const(m_items)) {
        if (insideFailedDirectory(item.relative)) {
            if (!advance(item.size + 1)) {
                m_result.cancelled = true;
                break;
            }
            continue;
        }
        if (item.isDirectory) {
            if (!copyDirectory(item))
                m_failedDirectories.append(item.relative);
            if (!advance(1)) {
                m_result.cancelled = true;
                break;
            }
        } else if (!copyFile(item)) {
            m_result.cancelled = true;
            break;
        }
    }
    return m_result;
}

} // namespace

ReplaceChoice ChooseReplace(const FileVersion &destination, const FileVersion &source,
                            const std::function<bool()> &sameBytes)
{
    // Equal times replace, as does a destination or source that is not a regular file.
    if (!destination.regularFile || !source.regularFile
        || destination.modifiedNs <= source.modifiedNs)
        return ReplaceChoice::Replace;
    // Without a sameBytes function the newer destination stays.
    return sameBytes && sameBytes() ? ReplaceChoice::Replace : ReplaceChoice::KeepNewer;
}

CopyTreeResult CopyTree(const QByteArray &source, const QByteArray &destination,
                        CopyProgress *progress, const CopyTreeOptions &options)
{
    CopyTreeResult result;
    if (options.dryRun)
        progress = nullptr;
    // Counts and reports failures as Copier::fail() does, for the checks made before a Copier
    // exists.
    auto report = [&](const QByteArray &path, const QString &message) {
        ++result.failedItems;
        if (progress)
            progress->itemFailed(path, message);
    };

    QByteArray sourceRoot = posix::kernelPath(source);
    // So the last name of "/a/www/" is taken from "/a/www"; a lone "/" is kept.
    while (sourceRoot.size() > 1 && sourceRoot.endsWith('/'))
        sourceRoot.chop(1);
    const QByteArray name = posix::lastNameOf(sourceRoot);
    struct stat st
    {
    };
    // stat() follows links, so the source may be a link to a directory.
    if (sourceRoot.isEmpty() || name.isEmpty() || ::stat(sourceRoot.constData(), &st) != 0
        || !S_ISDIR(st.st_mode)) {
        report(
            source,
            QStringLiteral("Ordner %1 kann nicht gelesen werden").arg(posix::displayPath(source)));
        return result;
    }
    const QByteArray destinationRoot = posix::kernelPath(destination);
    // A dry run does not create the destination.
    if (destinationRoot.isEmpty() || (!options.dryRun && !makePath(destinationRoot))) {
        report(destination, withReason(QStringLiteral("Ordner %1 kann nicht angelegt werden")
                                           .arg(posix::displayPath(destination)),
                                       destinationRoot.isEmpty() ? ENOENT : errno));
        return result;
    }

    // The copy's own root, destination plus last name, is made by the root item's copyDirectory().
    Copier copier(sourceRoot, posix::joinPath(destinationRoot, name), progress, options);
    return copier.run();
}

} // namespace www
