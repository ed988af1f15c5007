// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace www {

// The largest page text the editor takes, in bytes as the editor holds it (CR LF line
// breaks, so a file with lone LFs counts after they became CR LF). Classroom pages are a
// few kilobytes; 16 MiB is far beyond any of them and still keeps the editor widget
// responsive. A bigger file is refused with "Text überschreitet Memo-Kapazität".
inline constexpr qint64 PageMemoCapacity = 16 * 1024 * 1024;

// Every line break of a page file, whether CR LF, a lone CR or a lone LF, as CR LF.
// All other bytes stay as they are; nothing is added at the end.
QByteArray NormalizeLineBreaks(const QByteArray &fileBytes);

// Reads a whole page file and returns its text as the editor holds it, line breaks
// normalised to CR LF. On failure *text is untouched, false is returned and *error is
// "Datei <path> kann nicht geöffnet werden" (missing, no permission, a directory or
// anything else that is not a regular file, a read error) or "Text überschreitet
// Memo-Kapazität" (more than PageMemoCapacity). The size is checked before the file is
// read, and the read itself stops one byte past the capacity, so a huge or growing file
// is never read whole.
bool LoadPageFile(const QByteArray &path, QByteArray *text, QString *error);

// Writes the editor's text to path, byte for byte: no conversion, nothing appended, an
// empty text gives a 0-byte file. The write is atomic: the bytes go to a hidden
// temporary file beside the page, are flushed to disk and renamed over the page, so a
// failed or interrupted save leaves the previous page whole and the request service
// never reads a half-written page. An existing page keeps its permission bits (and its
// owner when we may set it); a symbolic link to a page is written through, at its target.
// A target that exists and is no regular file (a device such as /dev/full) is written
// in place, since it cannot be replaced by a rename.
//
// Errors (false, *error set, the previous page unchanged):
//   "Datei <path> kann nicht erstellt werden": folder missing, no permission to create
//     the file, a write-protected page, a directory of that name, rename refused;
//   "Stream-Write-Fehler": the write stopped short (disk full, file size limit, I/O).
bool SavePageFile(const QByteArray &path, const QByteArray &text, QString *error);

// Conversions between the editor widget's text and page bytes. Qt's text widgets break
// lines with '\n' (QTextDocument::toRawText uses U+2029 between blocks and U+2028 for a
// soft break; both count as a line break here), the page holds Windows-1252 bytes with
// CR LF. Each line break becomes CR LF; a character that Windows-1252 lacks becomes '?'.
QByteArray EditorTextToBytes(const QString &plainText);

// Page bytes (CR LF after LoadPageFile) to the widget's text: each line break becomes
// '\n', the bytes are decoded as Windows-1252. EditorTextToBytes(BytesToEditorText(b))
// gives b back for every b whose line breaks are CR LF.
QString BytesToEditorText(const QByteArray &crlfBytes);

} // namespace www
