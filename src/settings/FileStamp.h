// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

namespace www {

// What tells whether a settings file changed since the last look: the change time and the
// inode catch a file rewritten within one tick of the modification time, or replaced by a
// rename (which is how our own writer saves).
struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp &) const = default;

    // The stamp of what fstat() or stat() said.
    static FileStamp of(const struct stat &st)
    {
        FileStamp stamp;
        stamp.exists = true;
        stamp.size = qint64(st.st_size);
        stamp.device = quint64(st.st_dev);
        stamp.inode = quint64(st.st_ino);
        stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return stamp;
    }

    // The stamp of the file at path; one that does not exist when it cannot be looked at.
    static FileStamp ofPath(const QByteArray &path)
    {
        struct stat st
        {
        };
        return ::stat(path.constData(), &st) == 0 ? of(st) : FileStamp();
    }
};

} // namespace www
