// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/DirUtils.h"

#include "pages/PosixPath.h"

#include <sys/stat.h>

namespace www {

bool DirExists(const QByteArray &path)
{
    // An empty path or one with a NUL byte is refused before stat() sees it; stat() follows
    // symbolic links, so a link to a directory counts as a directory.
    const QByteArray kpath = posix::kernelPath(path);
    if (kpath.isEmpty())
        return false;
    struct stat st
    {
    };
    return ::stat(kpath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

ForceResult ForceDirectories(const QByteArray &path, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Das Verzeichnis kann nicht erstellt werden");
        return ForceResult::Raised;
    }
    QByteArray dir = path;
    if (dir.endsWith('/'))
        dir.chop(1);
    if (dir.size() < 3 || dir.endsWith('/') || DirExists(dir))
        return ForceResult::Success;

    // The parent keeps its trailing '/': for "/srv/a" it is "/srv/", which the recursive call
    // chops to "/srv"; for "abc" it is "", which raises.
    const QByteArray parent = dir.left(dir.lastIndexOf('/') + 1);
    const ForceResult parentResult = ForceDirectories(parent, error);
    if (parentResult != ForceResult::Success)
        return parentResult;
    const QByteArray kpath = posix::kernelPath(dir);
    if (kpath.isEmpty() || ::mkdir(kpath.constData(), 0777) != 0)
        return ForceResult::Failed;
    return ForceResult::Success;
}

} // namespace www
