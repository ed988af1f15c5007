// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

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
class IniFile
{
public:
    static constexpr qsizetype MaxValueLength = 2047;

    // Does not touch the file; it is read at the first access.
    explicit IniFile(const QByteArray &path);

    QByteArray path() const { return m_path; }

    // Reads the file again, dropping unsaved writes. A missing file reads as empty.
    // Returns false only when the file exists but cannot be read; *error then gets the
    // system's text.
    bool reload(QString *error = nullptr);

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

    QByteArray m_path;
    QByteArray m_text;
    bool m_loaded = false;
};

} // namespace www
