// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// ParseRequest and MapTargetToPath on arbitrary bytes, then the page lookup of the
// mapped path below a fixed web root: whatever it finds must lie inside that root, and
// the secret file beside the root must never be the answer.

#include "protocol/RequestParser.h"
#include "request/PageLookup.h"
#include "text/AsciiCase.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray g_base; // canonical temporary directory
QByteArray g_root; // g_base + "/files/www/"

void writeFile(const QByteArray &path, const char *text)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        std::abort();
    if (::write(fd, text, std::strlen(text)) < 0)
        std::abort();
    ::close(fd);
}

// A small tree: pages in two letter cases, a directory with index.txt, a secret file
// outside, symbolic links inside that point out (to a directory and to a file), and two
// that stay inside (".." and an absolute one).
void makeTree()
{
    char pattern[] = "/tmp/www-fuzz-XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    char real[PATH_MAX];
    if (!::realpath(pattern, real))
        std::abort();
    g_base = real;
    g_root = g_base + "/files/www/";
    for (const char *dir : {"/files", "/files/www", "/files/www/server1", "/files/www/server1/Docs",
                            "/files/outside"})
        ::mkdir((g_base + dir).constData(), 0755);
    writeFile(g_base + "/files/secret.txt", "SECRET");
    writeFile(g_base + "/files/outside/index.txt", "SECRET");
    writeFile(g_root + "server1/index.txt", "page");
    writeFile(g_root + "server1/Docs/a.TXT", "page");
    if (::symlink((g_base + "/files/outside").constData(), (g_root + "server1/out").constData())
            != 0
        || ::symlink((g_base + "/files/secret.txt").constData(),
                     (g_root + "server1/s.txt").constData())
               != 0
        || ::symlink("../../secret.txt", (g_root + "server1/rel.txt").constData()) != 0
        // Links that stay inside: up one level, and absolute into the web root.
        || ::symlink("..", (g_root + "server1/up").constData()) != 0
        || ::symlink((g_root + "server1/Docs").constData(), (g_root + "abs").constData()) != 0)
        std::abort();
}

void removeTree()
{
    if (!g_base.isEmpty())
        std::system(("rm -rf '" + g_base + "'").constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    makeTree();
    std::atexit(removeTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    const www::ParsedRequest parsed = www::ParseRequest(received, "10.0.0.7", "server1");

    // Facts of the mapping that hold for every input.
    if (parsed.mappedPath.isEmpty() != parsed.target.isEmpty())
        std::abort();
    if (parsed.mappedPath != www::MapTargetToPath(parsed.target))
        std::abort();
    if (!parsed.target.isEmpty() && !parsed.mappedPath.toUpper().endsWith(".TXT"))
        std::abort();
    if (parsed.isRequest != www::AsciiUpper(received).startsWith("REQUEST"))
        std::abort();

    const QByteArray found = www::ResolvePagePath(g_root, parsed.mappedPath);
    if (!found.isEmpty()) {
        if (!found.startsWith(g_root) || found.contains("/../") || found.contains("secret")
            || found.contains("outside")) {
            std::fprintf(stderr, "escaped the web root: %s\n", found.constData());
            std::abort();
        }
        struct stat st
        {
        };
        if (::stat(found.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            std::abort();
    }

    // Finding and reading in one agrees with the two steps, and never reads a secret.
    QByteArray content;
    const www::PageRead read = www::ReadPage(g_root, parsed.mappedPath, &content, nullptr);
    if ((read == www::PageRead::Read) != !found.isEmpty() || read == www::PageRead::Failed)
        std::abort();
    if (read == www::PageRead::Read) {
        QByteArray expected;
        if (!www::ReadPageFile(found, &expected, nullptr) || content != expected
            || content.contains("SECRET"))
            std::abort();
    }
    return 0;
}
