// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "os/File.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace www {

// A Windows-style initialization file, read and written the way the Windows profile
// functions do it, byte for byte. We do not use QSettings: it escapes and reorders
// values, rewrites the whole file and compares keys case-sensitively on Linux, and
// "www.ini" is shared with machines that run the Windows build.
//
// Reading:
// - "[name]" opens a section: the first non-blank character is '[', the name runs up to
//   the last ']' of the line and is taken as it stands (so "[]" is the section with the
//   empty name, and a name with blanks or ']' in it still round-trips).
// - "key=value" inside a section gives a value; the key is the text before the first
//   '=' without blanks around it, the value the text after it without blanks around it,
//   then without one pair of enclosing double or single quotes, cut to 2047 bytes.
// - Section and key names compare without regard to the letter case of A-Z.
// - Lines before the first section, lines without '=' and lines starting with ';' are
//   kept but never match. A section that appears twice counts as one; the first line
//   with the key wins.
//
// Writing changes the in-memory text only; updateFile() writes it out. Every line that
// is not written to stays exactly as it was, including its line end and 8-bit bytes.
//
// The file is read whole and taken apart once into an index of its sections and keys;
// a lookup costs the same with one section or twenty thousand. Only a regular file of at
// most MaxFileSize bytes is read: the file is shared, and a named pipe, a device or a
// file without end in its place must neither block the program nor fill its memory.
class IniFile
{
public:
    static constexpr qsizetype MaxValueLength = 2047;
    // A class's www.ini has a few kilobytes.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // What the last reload() found. Read also stands for text given by setContents().
    enum class FileState {
        Missing,    // no file (it reads as empty)
        Read,       // read whole
        Unreadable, // there, but it could not be opened or read, or is no regular file
        TooLarge,   // a regular file of more than MaxFileSize bytes
    };

    // Does not touch the file; it is read at the first access.
    explicit IniFile(const QByteArray &path);

    QByteArray path() const { return m_path; }

    // Reads the file again, dropping unsaved writes. A missing file reads as empty.
    // Returns false when the file is there but is not read (Unreadable, TooLarge); the
    // text is then empty and *error gets the reason: the system's text, or what kind of
    // file it is, or its size. Never waits for a writer: the file is opened without
    // blocking and only a regular file is read.
    bool reload(QString *error = nullptr);
    // The reading part of reload() for a caller that opened the file and judged it with
    // os::Info() itself: reads file, a regular file of size bytes then, to its end,
    // within MaxFileSize (a file that grew beyond it is TooLarge).
    bool reloadFrom(const os::File &file, qint64 size, QString *error = nullptr);
    FileState fileState();

    // The key's value as read, or nothing when the section or the key is missing.
    std::optional<QByteArray> value(const QByteArray &section, const QByteArray &key);
    QByteArray readString(const QByteArray &section, const QByteArray &key,
                          const QByteArray &defaultValue);
    qint32 readInteger(const QByteArray &section, const QByteArray &key, qint32 defaultValue);

    // The names of the sections in file order, each once (a name that appears again in
    // any letter case counts as the first one), spelt as they first appear.
    QList<QByteArray> sectionNames();

    // Replaces the key's value in its own line, adds a missing key at the end of its
    // section, or adds the section at the end of the file.
    void writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);

    // Writes the text out, all or nothing (temporary file in the same directory, then
    // rename). On failure the old file stays as it was and *error gets the system's text.
    bool updateFile(QString *error = nullptr);

    // The whole text as it would be written.
    QByteArray contents();
    void setContents(const QByteArray &bytes);

    // The integer rule of the profile functions: blanks in front skipped, an optional sign
    // and decimal digits in the signed 32-bit range, or '$', 'x' or 'X' and up to 32 bits
    // of hexadecimal digits taken as a signed pattern; a leading "0x"/"0X" counts as '$'.
    // Anything else is no number.
    static std::optional<qint32> parseInteger(const QByteArray &text);

    // The value part of a line as read: blanks trimmed, one pair of quotes removed, cut.
    static QByteArray cleanValue(const QByteArray &raw);

private:
    void ensureLoaded();
    void ensureIndexed();
    std::optional<std::pair<qsizetype, qsizetype>> valueSpan(const QByteArray &section,
                                                             const QByteArray &key);

    QByteArray m_path;
    QByteArray m_text;
    bool m_loaded = false;
    FileState m_fileState = FileState::Missing;

    // The index of m_text, rebuilt after every change. Names are views into m_folded
    // (m_text with A-Z as a-z), so that they compare and hash without regard to case.
    bool m_indexed = false;
    QByteArray m_folded;
    QList<QByteArrayView> m_sectionNames;        // first spelling, in file order
    QHash<QByteArrayView, qsizetype> m_sections; // folded name -> its m_sectionNames index
    // (section index, folded key) -> [begin, end) in m_text of the first line's value
    // text (blanks after '=' skipped, nothing else done yet)
    QHash<std::pair<qsizetype, QByteArrayView>, std::pair<qsizetype, qsizetype>> m_values;
};

} // namespace www
