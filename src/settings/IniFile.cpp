// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/IniFile.h"

#include "text/AsciiCase.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace www {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// One line of the file: [begin, contentEnd) is its text, [contentEnd, end) its line end
// ("\r\n", "\n" or nothing for a last line without one).
struct Line
{
    qsizetype begin = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

QList<Line> splitLines(const QByteArray &text)
{
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        qsizetype nl = text.indexOf('\n', pos);
        if (nl < 0) {
            line.contentEnd = text.size();
            line.end = text.size();
            if (line.contentEnd > line.begin && text[line.contentEnd - 1] == '\r')
                --line.contentEnd;
        } else {
            line.contentEnd = nl;
            line.end = nl + 1;
            if (line.contentEnd > line.begin && text[line.contentEnd - 1] == '\r')
                --line.contentEnd;
        }
        lines.append(line);
        pos = line.end;
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QByteArrayView name;      // section or key name
    qsizetype valueStart = 0; // for keys: offset in the file of the value, blanks skipped
};

ParsedLine parseLine(const QByteArray &text, const Line &line)
{
    ParsedLine parsed;
    QByteArrayView content(text.constData() + line.begin, line.contentEnd - line.begin);
    qsizetype first = 0;
    while (first < content.size() && isBlank(content[first]))
        ++first;
    if (first == content.size())
        return parsed;
    if (content[first] == '[') {
        qsizetype close = content.lastIndexOf(']');
        if (close > first) {
            parsed.kind = LineKind::Section;
            parsed.name = content.sliced(first + 1, close - first - 1);
        }
        return parsed;
    }
    if (content[first] == ';')
        return parsed;
    qsizetype eq = content.indexOf('=');
    if (eq < 0)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trimBlanks(content.first(eq));
    // Blanks after the '=' belong to the line's layout, not to the value: a write keeps them.
    qsizetype valueStart = eq + 1;
    while (valueStart < content.size() && isBlank(content[valueStart]))
        ++valueStart;
    parsed.valueStart = line.begin + valueStart;
    return parsed;
}

// A value that would lose its outer blanks or quotes on reading is written inside
// double quotes, which reading removes again.
QByteArray encodeValue(const QByteArray &value)
{
    if (value.isEmpty())
        return value;
    const char first = value.front();
    const char last = value.back();
    const bool blankEdge = isBlank(first) || isBlank(last);
    const bool quotedLook = value.size() >= 2 && first == last && (first == '"' || first == '\'');
    if (blankEdge || quotedLook)
        return '"' + value + '"';
    return value;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

IniFile::IniFile(const QByteArray &path)
    : m_path(path)
{
}

bool IniFile::reload(QString *error)
{
    m_loaded = true;
    m_text.clear();
    QFile file(QFile::decodeName(m_path));
    if (!file.exists())
        return true;
    if (file.open(QIODevice::ReadOnly)) {
        m_text = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

void IniFile::ensureLoaded()
{
    if (!m_loaded)
        reload();
}

QByteArray IniFile::contents()
{
    ensureLoaded();
    return m_text;
}

void IniFile::setContents(const QByteArray &bytes)
{
    m_loaded = true;
    m_text = bytes;
}

QByteArray IniFile::cleanValue(const QByteArray &raw)
{
    QByteArrayView value = trimBlanks(raw);
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == '"' || value.front() == '\'')) {
        value = value.sliced(1, value.size() - 2);
    }
    if (value.size() > MaxValueLength)
        value = value.first(MaxValueLength);
    return value.toByteArray();
}

std::optional<QByteArray> IniFile::value(const QByteArray &section, const QByteArray &key)
{
    ensureLoaded();
    bool inSection = false;
    for (const Line &line : splitLines(m_text)) {
        const ParsedLine parsed = parseLine(m_text, line);
        if (parsed.kind == LineKind::Section) {
            inSection = EqualsIgnoringAsciiCase(parsed.name, section);
        } else if (inSection && parsed.kind == LineKind::Key
                   && EqualsIgnoringAsciiCase(parsed.name, key)) {
            return cleanValue(
                m_text.sliced(parsed.valueStart, line.contentEnd - parsed.valueStart));
        }
    }
    return std::nullopt;
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key,
                               const QByteArray &defaultValue)
{
    return value(section, key).value_or(defaultValue);
}

QList<QByteArray> IniFile::sectionNames()
{
    ensureLoaded();
    QList<QByteArray> names;
    for (const Line &line : splitLines(m_text)) {
        const ParsedLine parsed = parseLine(m_text, line);
        if (parsed.kind != LineKind::Section)
            continue;
        const bool seen = std::any_of(names.cbegin(), names.cend(), [&](const QByteArray &name) {
            return EqualsIgnoringAsciiCase(name, parsed.name);
        });
        if (!seen)
            names.append(parsed.name.toByteArray());
    }
    return names;
}

qint32 IniFile::readInteger(const QByteArray &section, const QByteArray &key, qint32 defaultValue)
{
    return parseInteger(readString(section, key, QByteArray())).value_or(defaultValue);
}

std::optional<qint32> IniFile::parseInteger(const QByteArray &value)
{
    QByteArray text = value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");

    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos == text.size())
        return std::nullopt;

    const char lead = text[pos];
    if (lead == '$' || lead == 'x' || lead == 'X') {
        ++pos;
        if (pos == text.size())
            return std::nullopt;
        quint64 bits = 0;
        for (; pos < text.size(); ++pos) {
            const int digit = hexDigit(text[pos]);
            if (digit < 0)
                return std::nullopt;
            bits = bits * 16 + quint64(digit);
            if (bits > 0xFFFFFFFFu)
                return std::nullopt;
        }
        return qint32(quint32(bits));
    }

    bool negative = false;
    if (lead == '+' || lead == '-') {
        negative = lead == '-';
        ++pos;
    }
    if (pos == text.size())
        return std::nullopt;
    const qint64 limit = negative ? 2147483648LL : 2147483647LL;
    qint64 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

void IniFile::writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    ensureLoaded();
    const QList<Line> lines = splitLines(m_text);

    // New lines take the line end the file already uses; a new file gets CR LF, as the
    // file is shared with machines running Windows.
    QByteArray eol = QByteArrayLiteral("\r\n");
    // A lone CR at the very end of the file is no line end to the reader: never copy it.
    for (const Line &line : lines) {
        if (line.end > line.contentEnd && m_text[line.end - 1] == '\n') {
            eol = m_text.sliced(line.contentEnd, line.end - line.contentEnd);
            break;
        }
    }

    const QByteArray encoded = encodeValue(value);
    bool inSection = false;
    bool seenSection = false;   // the first section of that name has begun
    bool leftFirst = false;     // ...and has ended again
    qsizetype insertAfter = -1; // last non-blank line of the first such section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const ParsedLine parsed = parseLine(m_text, line);
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                leftFirst = true;
            inSection = EqualsIgnoringAsciiCase(parsed.name, section);
            if (inSection && !seenSection) {
                seenSection = true;
                insertAfter = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (parsed.kind == LineKind::Key && EqualsIgnoringAsciiCase(parsed.name, key)) {
            m_text.replace(parsed.valueStart, line.contentEnd - parsed.valueStart, encoded);
            return;
        }
        if (!leftFirst
            && !trimBlanks(QByteArrayView(m_text).sliced(line.begin, line.contentEnd - line.begin))
                    .isEmpty())
            insertAfter = i;
    }

    const QByteArray keyLine = key + '=' + encoded + eol;
    if (insertAfter >= 0) {
        const Line &after = lines[insertAfter];
        if (after.end > after.contentEnd && m_text[after.end - 1] != '\n') {
            // The file ends in a lone CR: make it CR LF, so the line keeps its text.
            m_text.insert(after.end, '\n' + keyLine);
        } else if (after.end == after.contentEnd) {
            // The last line of the file has no line end yet.
            m_text.insert(after.end, eol + keyLine);
        } else {
            m_text.insert(after.end, keyLine);
        }
        return;
    }
    if (m_text.endsWith('\r'))
        m_text.append('\n');
    else if (!m_text.isEmpty() && !m_text.endsWith('\n'))
        m_text.append(eol);
    m_text.append('[' + section + ']' + eol + keyLine);
}

bool IniFile::updateFile(QString *error)
{
    ensureLoaded();
    QSaveFile file(QFile::decodeName(m_path));
    if (!file.open(QIODevice::WriteOnly) || file.write(m_text) != m_text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace www
