// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/IniFile.h"

#include "os/File.h"
#include "text/AsciiCase.h"

#include <QFile>
#include <QSaveFile>
#include <QVarLengthArray>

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

// Steps through the lines of a text without keeping them: a file of sixteen million
// empty lines must not cost a table of sixteen million entries.
class LineCursor
{
public:
    explicit LineCursor(const QByteArray &text)
        : m_text(text)
    {
    }

    bool next(Line *line)
    {
        if (m_pos >= m_text.size())
            return false;
        line->begin = m_pos;
        const qsizetype nl = m_text.indexOf('\n', m_pos);
        line->end = nl < 0 ? m_text.size() : nl + 1;
        line->contentEnd = nl < 0 ? m_text.size() : nl;
        if (line->contentEnd > line->begin && m_text[line->contentEnd - 1] == '\r')
            --line->contentEnd;
        m_pos = line->end;
        return true;
    }

private:
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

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

QByteArray cleanValueView(QByteArrayView raw)
{
    QByteArrayView value = trimBlanks(raw);
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == '"' || value.front() == '\'')) {
        value = value.sliced(1, value.size() - 2);
    }
    if (value.size() > IniFile::MaxValueLength)
        value = value.first(IniFile::MaxValueLength);
    return value.toByteArray();
}

// A name with A-Z as a-z, as the index keeps names; names of a few dozen bytes (all
// that a program asks for) need no allocation.
class FoldedName
{
public:
    explicit FoldedName(QByteArrayView name)
    {
        m_bytes.resize(name.size());
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char c = name[i];
            m_bytes[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    QByteArrayView view() const { return QByteArrayView(m_bytes.constData(), m_bytes.size()); }

private:
    QVarLengthArray<char, 64> m_bytes;
};

// Why a file that is no regular file is not read, in the words of a system error.
QString notRegularText(os::FileKind kind)
{
    switch (kind) {
    case os::FileKind::Directory:
        return QStringLiteral("file to open is a directory"); // as Qt words it
    case os::FileKind::Pipe:
        return QStringLiteral("a named pipe, not a regular file");
    case os::FileKind::Device:
        return QStringLiteral("a device, not a regular file");
    case os::FileKind::Socket:
        return QStringLiteral("a socket, not a regular file");
    default:
        return QStringLiteral("not a regular file");
    }
}

QString tooLargeText(qint64 size)
{
    return QStringLiteral("%1 bytes, more than the %2 MiB a settings file may have")
        .arg(size)
        .arg(IniFile::MaxFileSize / (1024 * 1024));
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
    m_indexed = false;
    m_text.clear();
    const auto fail = [&](FileState state, const QString &text) {
        m_fileState = state;
        m_text.clear();
        if (error)
            *error = text;
        return false;
    };

    // A named pipe is opened without waiting for a writer. What is read is what Info()
    // judged: the open file, never the name a second time.
    os::File file;
    os::SystemError openError;
    if (!os::OpenForReading(m_path, &file, &openError)) {
        if (openError.kind == os::SystemError::Kind::NotFound) {
            m_fileState = FileState::Missing;
            return true;
        }
        return fail(FileState::Unreadable, openError.text());
    }

    os::FileInfo info;
    os::SystemError infoError;
    if (!os::Info(file, &info, &infoError))
        return fail(FileState::Unreadable, infoError.text());
    if (info.kind != os::FileKind::Regular)
        return fail(FileState::Unreadable, notRegularText(info.kind));
    if (info.size > MaxFileSize)
        return fail(FileState::TooLarge, tooLargeText(info.size));
    return reloadFrom(file, info.size, error);
}

bool IniFile::reloadFrom(const os::File &file, qint64 size, QString *error)
{
    m_loaded = true;
    m_indexed = false;
    const auto fail = [&](FileState state, const QString &text) {
        m_fileState = state;
        m_text.clear();
        if (error)
            *error = text;
        return false;
    };

    // The file may grow while it is read: one byte beyond the bound tells.
    m_text.resize(qsizetype(std::min(size, MaxFileSize)) + 1);
    qsizetype done = 0;
    for (;;) {
        if (done == m_text.size()) {
            if (done > MaxFileSize)
                return fail(FileState::TooLarge, tooLargeText(done));
            m_text.resize(std::min<qsizetype>(done * 2 + 4096, MaxFileSize + 1));
        }
        qint64 n = 0;
        os::SystemError readError;
        if (!os::Read(file, m_text.data() + done, m_text.size() - done, &n, &readError))
            return fail(FileState::Unreadable, readError.text());
        if (n == 0)
            break;
        done += qsizetype(n);
    }
    m_text.truncate(done);
    m_text.squeeze();
    m_fileState = FileState::Read;
    return true;
}

void IniFile::ensureLoaded()
{
    if (!m_loaded)
        reload();
}

IniFile::FileState IniFile::fileState()
{
    ensureLoaded();
    return m_fileState;
}

void IniFile::ensureIndexed()
{
    ensureLoaded();
    if (m_indexed)
        return;
    m_indexed = true;
    m_folded = AsciiLower(m_text);
    m_sectionNames.clear();
    m_sections.clear();
    m_values.clear();

    const auto folded = [this](QByteArrayView name) {
        return QByteArrayView(m_folded).sliced(name.data() - m_text.constData(), name.size());
    };
    qsizetype current = -1; // lines before the first section belong to none
    LineCursor cursor(m_text);
    Line line;
    while (cursor.next(&line)) {
        const ParsedLine parsed = parseLine(m_text, line);
        if (parsed.kind == LineKind::Section) {
            const QByteArrayView name = folded(parsed.name);
            auto found = m_sections.constFind(name);
            if (found == m_sections.cend()) {
                found = m_sections.insert(name, m_sectionNames.size());
                m_sectionNames.append(parsed.name);
            }
            current = *found;
        } else if (parsed.kind == LineKind::Key && current >= 0) {
            // The first line with the key wins, in whichever part of a repeated section.
            const std::pair<qsizetype, QByteArrayView> key {current, folded(parsed.name)};
            if (!m_values.contains(key))
                m_values.insert(key, {parsed.valueStart, line.contentEnd});
        }
    }
}

QByteArray IniFile::contents()
{
    ensureLoaded();
    return m_text;
}

void IniFile::setContents(const QByteArray &bytes)
{
    m_loaded = true;
    m_indexed = false;
    m_fileState = FileState::Read;
    m_text = bytes;
}

QByteArray IniFile::cleanValue(const QByteArray &raw)
{
    return cleanValueView(raw);
}

std::optional<std::pair<qsizetype, qsizetype>> IniFile::valueSpan(const QByteArray &section,
                                                                  const QByteArray &key)
{
    ensureIndexed();
    FoldedName foldedSection(section);
    const auto found = m_sections.constFind(foldedSection.view());
    if (found == m_sections.cend())
        return std::nullopt;
    FoldedName foldedKey(key);
    const auto value = m_values.constFind({*found, foldedKey.view()});
    if (value == m_values.cend())
        return std::nullopt;
    return *value;
}

std::optional<QByteArray> IniFile::value(const QByteArray &section, const QByteArray &key)
{
    const auto span = valueSpan(section, key);
    if (!span)
        return std::nullopt;
    return cleanValueView(QByteArrayView(m_text).sliced(span->first, span->second - span->first));
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key,
                               const QByteArray &defaultValue)
{
    return value(section, key).value_or(defaultValue);
}

QList<QByteArray> IniFile::sectionNames()
{
    ensureIndexed();
    QList<QByteArray> names;
    names.reserve(m_sectionNames.size());
    for (const QByteArrayView name : std::as_const(m_sectionNames))
        names.append(name.toByteArray());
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
    m_indexed = false;

    // New lines take the line end the file already uses; a new file gets CR LF, as the
    // file is shared with machines running Windows.
    QByteArray eol = QByteArrayLiteral("\r\n");
    bool eolFound = false;

    const QByteArray encoded = encodeValue(value);
    bool inSection = false;
    bool seenSection = false;        // the first section of that name has begun
    bool leftFirst = false;          // ...and has ended again
    std::optional<Line> insertAfter; // last non-blank line of the first such section
    LineCursor cursor(m_text);
    Line line;
    while (cursor.next(&line)) {
        // A lone CR at the very end of the file is no line end to the reader: never copy it.
        if (!eolFound && line.end > line.contentEnd && m_text[line.end - 1] == '\n') {
            eol = m_text.sliced(line.contentEnd, line.end - line.contentEnd);
            eolFound = true;
        }
        const ParsedLine parsed = parseLine(m_text, line);
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                leftFirst = true;
            inSection = EqualsIgnoringAsciiCase(parsed.name, section);
            if (inSection && !seenSection) {
                seenSection = true;
                insertAfter = line;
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
            insertAfter = line;
    }

    const QByteArray keyLine = key + '=' + encoded + eol;
    if (insertAfter) {
        const Line &after = *insertAfter;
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
