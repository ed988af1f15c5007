// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "Text.h"

#include <QFile>

#include <windows.h>

namespace www::os::windows {

std::wstring WidePath(const QByteArray &path)
{
    // The inverse of QFile::encodeName(), which gives our paths their byte form.
    return QFile::decodeName(path).toStdWString();
}

QByteArray NarrowPath(const std::wstring &path)
{
    QString text = QString::fromStdWString(path);
    // "\\?\UNC\server\share" becomes "\\server\share": mid(8) drops the eight characters of
    // "\\?\UNC\", and the two leading backslashes are put back.
    if (text.startsWith(QLatin1String("\\\\?\\UNC\\")))
        text = QLatin1String("\\\\") + text.mid(8);
    else if (text.startsWith(QLatin1String("\\\\?\\")))
        text = text.mid(4);
    // Replaced after the prefix is removed, so a UNC path starts with "//".
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFile::encodeName(text);
}

QString MessageText(unsigned long code)
{
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into buffer, hence
    // the cast of &buffer; it is released with LocalFree(). Language 0 lets the system choose.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString text;
    if (length > 0 && buffer)
        text = QString::fromWCharArray(buffer, int(length));
    if (buffer)
        ::LocalFree(buffer);
    // System texts end with "\r\n" and mostly with a full stop: "The operation completed
    // successfully.\r\n" comes out without both.
    text = text.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty())
        text = QStringLiteral("error %1").arg(code);
    return text;
}

} // namespace www::os::windows
