// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace www {

// What a tree copy tells the window that shows its progress. Called on the caller's
// thread, from inside CopyTree.
class CopyProgress
{
public:
    virtual ~CopyProgress() = default;

    // Called once with done == 0 before anything is written, then after every item and
    // every 64 KiB block of a file. done and total count bytes plus one per directory and
    // file, so an empty tree moves too; done ends at total after a complete copy.
    // Returning false cancels: the file being copied is dropped (its old copy stays
    // whole) and CopyTree returns.
    virtual bool step(qint64 done, qint64 total) = 0;

    // One item could not be read, created, written or replaced, or is not copied (see
    // CopyTree). message is a complete German sentence naming the path; path is the
    // item's path (source side for reading, destination side for writing).
    virtual void itemFailed(const QByteArray &path, const QString &message) = 0;
};

// One side of a file when a copy decides whether to replace the destination's: whether
// it is a regular file (a symbolic link is not), and when it was last changed.
struct FileVersion
{
    bool regularFile = false;
    qint64 modifiedNs = 0; // nanoseconds since the epoch
};

enum class ReplaceChoice {
    Replace,   // the source's file takes the place of the destination's
    KeepNewer, // the destination's was changed later and holds other bytes: it stays
};

// The rule that keeps work when one copy of a page tree is merged into another: a file at
// the destination that was changed later than the source's and holds other bytes stays;
// everything else (no file there yet, an older or equally old one, the same bytes, or
// something that is no regular file, which the copy reports) is replaced as in a plain
// merge. sameBytes is asked only when the answer depends on it.
ReplaceChoice ChooseReplace(const FileVersion &destination, const FileVersion &source,
                            const std::function<bool()> &sameBytes);

// How CopyTree treats a file that is there already at the destination.
enum class ReplaceRule {
    Always,      // a plain merge: the source's file replaces it
    UnlessNewer, // ChooseReplace decides; a file kept is listed in keptNewer
};

struct CopyTreeOptions
{
    ReplaceRule replace = ReplaceRule::Always;
    // Decides what the copy would do and counts it, writing and creating nothing and
    // reporting nothing: filesCopied then counts the files it would copy.
    bool dryRun = false;
};

// A destination file that the copy kept because it is newer than the source's.
struct KeptFile
{
    QByteArray relative; // below the copied directory, "zoo.de/index.txt"
    qint64 keptModifiedNs = 0;
    qint64 sourceModifiedNs = 0;
};

struct CopyTreeResult
{
    bool cancelled = false;
    int failedItems = 0; // itemFailed calls
    int filesCopied = 0;
    int directoriesCreated = 0;
    QList<KeptFile> keptNewer; // in the order of the tree, ReplaceRule::UnlessNewer only
};

// Copies the directory `source` into the directory `destination` as a directory of the
// same last name (source "/a/www", destination "/b/" gives "/b/www"), with everything in
// it at any depth. When that directory exists the trees merge: a file of the same name
// is replaced, everything else at the destination stays. Nothing is deleted, moved or
// renamed on either side and nothing is asked.
//
// Details:
//  - Trailing '/' on source are ignored for its last name. A missing destination is
//    created with its parents.
//  - Each file is replaced atomically (a temporary file beside it, renamed over it), so
//    the request service never reads a half-copied page. A copied file takes the
//    source's permission bits and modification time. A symbolic link at the destination
//    is replaced by the file, not written through.
//  - A file where the source has a directory, or a directory where the source has a file,
//    is left alone and reported; a directory that fails takes its subtree with it.
//  - Symbolic links in the source tree: a link to a regular file inside the source tree
//    is copied as that file's content; links to directories (possible loops), links that
//    lead out of the tree and dangling links are reported and not copied. The source
//    itself may be a link to a directory.
//  - FIFOs, devices and sockets are reported and not copied.
//  - The tree is listed before copying, so a destination inside the source cannot make
//    the copy run forever.
//  - With ReplaceRule::UnlessNewer, the destination file is opened (never through a
//    symbolic link) and judged by that descriptor, right before its replacement is
//    written: a file that is newer than the source's and holds other bytes stays.
//
// progress may be null. The result is for logging and tests; the program's callers
// ignore it, as they ignore the outcome of the copy.
CopyTreeResult CopyTree(const QByteArray &source, const QByteArray &destination,
                        CopyProgress *progress, const CopyTreeOptions &options = {});

} // namespace www
