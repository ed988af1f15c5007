// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "os/File.h"

#include <QByteArray>
#include <QtGlobal>

namespace www {

// What tells whether a settings file changed since the last look: the change time and the
// file's identity catch a file rewritten within one tick of the modification time, or
// replaced by a rename (which is how our own writer saves).
struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp &) const = default;

    // The stamp of what the system said of an open file or a path.
    static FileStamp of(const os::FileInfo &info)
    {
        FileStamp stamp;
        stamp.exists = true;
        stamp.size = info.size;
        stamp.device = info.id.device;
        stamp.inode = info.id.index;
        stamp.modifiedNs = info.modifiedNs;
        stamp.changedNs = info.changedNs;
        return stamp;
    }

    // The stamp of the file at path; one that does not exist when it cannot be looked at.
    static FileStamp ofPath(const QByteArray &path)
    {
        os::FileInfo info;
        return os::InfoOfPath(path, &info, nullptr) ? of(info) : FileStamp();
    }
};

} // namespace www
