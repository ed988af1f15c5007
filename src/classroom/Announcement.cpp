// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/Announcement.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

namespace www {

namespace {

constexpr QByteArrayView kMagic = "WWW-KLASSE";
constexpr QByteArrayView kPresenceWord = "DA";
constexpr QByteArrayView kRequestWord = "ANFRAGE";
constexpr QByteArrayView kArrivalWord = "EINGANG";
constexpr QByteArrayView kTruncatedKey = "Gekuerzt";
constexpr QByteArrayView kLineEnd = "\r\n";
constexpr QByteArrayView kSeparator = ": ";
constexpr qsizetype kMaxCountDigits = 20; // 18446744073709551615

enum class FieldType { Text, Count, Outcome };

// Describes one key line: type picks which member pointer is used, text for Text and count for
// Count, while Outcome fields use neither and are read and written through a.outcome.
struct Field
{
    QByteArrayView key;
    FieldType type;
    QByteArray Announcement::*text = nullptr;
    quint64 Announcement::*count = nullptr;
    // An optional count is written only when it is not 0, and may be missing.
    bool optional = false;
};

// The keys of each kind in the order they are written.
const Field kPresenceFields[] = {
    {"Adresse", FieldType::Text, &Announcement::address},
    {"Name", FieldType::Text, &Announcement::serverName},
    {"Platz", FieldType::Text, &Announcement::seat},
    {"Programm", FieldType::Text, &Announcement::program},
    {"Version", FieldType::Text, &Announcement::version},
    {"Beantwortet", FieldType::Count, nullptr, &Announcement::answered},
    {"Nicht-gefunden", FieldType::Count, nullptr, &Announcement::notFound},
};
const Field kRequestFields[] = {
    {"Adresse", FieldType::Text, &Announcement::address},
    {"Client", FieldType::Text, &Announcement::client},
    {"Ziel", FieldType::Text, &Announcement::target},
    {"Ergebnis", FieldType::Outcome},
    // After the keys of before, so that the lines an older listener knows stay as they were.
    {"Nummer", FieldType::Count, nullptr, &Announcement::number, true},
};
const Field kArrivalFields[] = {
    {"Adresse", FieldType::Text, &Announcement::address},
    {"Client", FieldType::Text, &Announcement::client},
    {"Ziel", FieldType::Text, &Announcement::target},
    {"Nummer", FieldType::Count, nullptr, &Announcement::number},
    {"Wartezeit", FieldType::Count, nullptr, &Announcement::waitMs},
};

// Any kind not named in the switch, Request included, gets the request keys; wordOf follows the
// same pattern for the kind word.
std::span<const Field> fieldsOf(Announcement::Kind kind)
{
    switch (kind) {
    case Announcement::Kind::Presence:
        return kPresenceFields;
    case Announcement::Kind::Arrival:
        return kArrivalFields;
    case Announcement::Kind::Request:
        break;
    }
    return kRequestFields;
}

QByteArrayView wordOf(Announcement::Kind kind)
{
    switch (kind) {
    case Announcement::Kind::Presence:
        return kPresenceWord;
    case Announcement::Kind::Arrival:
        return kArrivalWord;
    case Announcement::Kind::Request:
        break;
    }
    return kRequestWord;
}

// Whether the field has a line in the datagram of a.
bool isWritten(const Field &field, const Announcement &a)
{
    // Only count fields are marked optional here, so the count pointer is set whenever optional is
    // true; a request with number 0 gets no Nummer line.
    return !field.optional || a.*field.count != 0;
}

struct OutcomeName
{
    Announcement::Outcome outcome;
    QByteArrayView text;
};
const OutcomeName kOutcomes[] = {
    {Announcement::Outcome::Page, "Seite"},
    {Announcement::Outcome::NotFound, "nicht gefunden"},
    {Announcement::Outcome::Error, "Fehler"},
};

// The percent sign is escaped as well as control bytes, so a literal % can never start an escape
// when the value is read back.
bool needsEscape(uchar c)
{
    return c < 0x20 || c == 0x7F || c == '%';
}

char hexDigit(int value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Each such byte becomes % and two uppercase hex digits, three characters in place of one: a line
// feed (10) becomes "%0A" and % itself "%25". Bytes of 128 and above pass unchanged.
void appendEscaped(QByteArray &out, QByteArrayView value)
{
    for (const char c : value) {
        if (needsEscape(uchar(c))) {
            out.append('%');
            out.append(hexDigit(uchar(c) >> 4));
            out.append(hexDigit(uchar(c)));
        } else {
            out.append(c);
        }
    }
}

// The value's bytes, or nothing when it holds a raw control byte or a broken escape.
std::optional<QByteArray> unescape(QByteArrayView text)
{
    // The escaped text is never shorter than its bytes, so reserving its size is enough.
    QByteArray value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs two characters after the %: with size i + 2 or less it is broken, so
            // "%4" is refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            value.append(char(high * 16 + low));
            i += 2;
        } else if (uchar(c) < 0x20 || uchar(c) == 0x7F) {
            return std::nullopt;
        } else {
            value.append(c);
        }
    }
    return value;
}

bool isKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Digits only, with no sign or blanks, and at most 20 of them. The overflow test runs before each
// multiply-add, so 18446744073709551615 is accepted and 18446744073709551616 gives nothing.
std::optional<quint64> parseCount(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > kMaxCountDigits)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = quint64(c - '0');
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// One text value on its way into a datagram: how many raw bytes of it are kept.
struct TextValue
{
    const Field *field = nullptr;
    QByteArray raw;
    // encodedPrefix[k]: the escaped length of the first k bytes, for k up to the most that
    // could ever fit (a byte takes at least one character).
    std::vector<int> encodedPrefix;
    qsizetype kept = 0;
    bool alreadyCut = false; // named as cut by the caller

    // The most bytes whose escaped form takes at most budget characters.
    qsizetype keptFor(int budget) const
    {
        // upper_bound finds the first prefix length above budget, and the index before it is the
        // count of bytes that fit. For raw "a%b" the prefixes are 0, 1, 4, 5, so a budget of 3
        // keeps 1 byte and a budget of 4 keeps 2; prefix 0 at index 0 keeps the result at 0 or
        // more.
        const auto it = std::upper_bound(encodedPrefix.begin(), encodedPrefix.end(), budget);
        return qsizetype(std::distance(encodedPrefix.begin(), it)) - 1;
    }
    // A value counts as cut when the caller named it or when bytes are dropped here; a value
    // longer than MaxDatagramSize bytes always is, as its prefix lengths stop there.
    bool isCut() const { return alreadyCut || kept < raw.size(); }
};

// The first cut key brings "Gekuerzt: " (10 characters) with it and each later one a blank, and CR
// LF ends the line: with Name and Platz cut, 10 + 4 + 1 + 5 + 2 = 22. With no cut key the size is
// 0 and no line is written.
qsizetype truncatedLineSize(const std::vector<TextValue> &values)
{
    qsizetype size = 0;
    for (const TextValue &value : values) {
        if (value.isCut())
            size += (size == 0 ? kTruncatedKey.size() + kSeparator.size() : 1)
                    + value.field->key.size();
    }
    return size == 0 ? 0 : size + kLineEnd.size();
}

} // namespace

// Empty for an outcome not listed in kOutcomes.
QByteArray OutcomeText(Announcement::Outcome outcome)
{
    for (const OutcomeName &name : kOutcomes) {
        if (name.outcome == outcome)
            return name.text.toByteArray();
    }
    return QByteArray();
}

// Two passes over the same fields: the first adds up the fixed size and builds each text value's
// escaped prefix lengths, the second writes the lines. values is filled in field order, so the
// second pass takes them one by one with an iterator.
QByteArray FormatAnnouncement(const Announcement &a)
{
    const std::span<const Field> fields = fieldsOf(a.kind);
    const QByteArray header = kMagic.toByteArray() + ' ' + QByteArray::number(Announcement::Version)
                              + ' ' + wordOf(a.kind).toByteArray() + kLineEnd.toByteArray();

    // Everything but the text values: the first line, the keys, the numbers.
    qsizetype fixed = header.size();
    std::vector<TextValue> values;
    for (const Field &field : fields) {
        if (!isWritten(field, a))
            continue;
        fixed += field.key.size() + kSeparator.size() + kLineEnd.size();
        if (field.type == FieldType::Count) {
            fixed += QByteArray::number(a.*field.count).size();
        } else if (field.type == FieldType::Outcome) {
            fixed += OutcomeText(a.outcome).size();
        } else {
            TextValue value;
            value.field = &field;
            value.raw = a.*field.text;
            // Keys the caller already marked as truncated are named again in the Gekuerzt line,
            // even when nothing more is cut here.
            value.alreadyCut = a.truncated.contains(field.key);
            // Bytes past MaxDatagramSize could never fit, so the prefix lengths stop there.
            const qsizetype most = std::min(value.raw.size(), Announcement::MaxDatagramSize);
            value.encodedPrefix.reserve(size_t(most) + 1);
            value.encodedPrefix.push_back(0);
            for (qsizetype i = 0; i < most; ++i) {
                value.encodedPrefix.push_back(value.encodedPrefix.back()
                                              + (needsEscape(uchar(value.raw[i])) ? 3 : 1));
            }
            values.push_back(std::move(value));
        }
    }

    // Cut the longest values down to a common length, the highest at which everything,
    // the line naming the cut keys included, fits. At 0 it always does: the keys and
    // numbers alone take less than half a datagram.
    int level = 0;
    for (const TextValue &value : values)
        level = std::max(level, value.encodedPrefix.back());
    // The common cap falls one character at a time from the longest escaped value; each value
    // keeps as many whole bytes as fit under it, and values shorter than the cap stay whole.
    // Cutting can add the Gekuerzt line, so its size is counted anew each round, and at level 0
    // the loop stops whatever the size.
    for (;; --level) {
        qsizetype size = fixed;
        for (TextValue &value : values) {
            value.kept = value.keptFor(level);
            size += value.encodedPrefix[size_t(value.kept)];
        }
        size += truncatedLineSize(values);
        if (size <= Announcement::MaxDatagramSize || level == 0)
            break;
    }

    QByteArray out = header;
    out.reserve(Announcement::MaxDatagramSize);
    auto value = values.cbegin();
    for (const Field &field : fields) {
        if (!isWritten(field, a))
            continue;
        out.append(field.key.data(), field.key.size());
        out.append(kSeparator.data(), kSeparator.size());
        if (field.type == FieldType::Count) {
            out.append(QByteArray::number(a.*field.count));
        } else if (field.type == FieldType::Outcome) {
            out.append(OutcomeText(a.outcome));
        } else {
            // Only the kept bytes are escaped; keptFor counts whole bytes, so a %XX triple is
            // written whole or not at all.
            appendEscaped(out, QByteArrayView(value->raw).first(value->kept));
            ++value;
        }
        out.append(kLineEnd.data(), kLineEnd.size());
    }
    QByteArrayList cutKeys;
    for (const TextValue &text : values) {
        if (text.isCut())
            cutKeys.append(text.field->key.toByteArray());
    }
    // Cut keys are listed in the order of their lines, separated by one blank.
    if (!cutKeys.isEmpty()) {
        out.append(kTruncatedKey.data(), kTruncatedKey.size());
        out.append(kSeparator.data(), kSeparator.size());
        out.append(cutKeys.join(' '));
        out.append(kLineEnd.data(), kLineEnd.size());
    }
    return out;
}

std::optional<Announcement> ParseAnnouncement(QByteArrayView datagram)
{
    // Larger datagrams are refused before any parsing.
    if (datagram.size() > Announcement::MaxDatagramSize)
        return std::nullopt;

    // Every line ends with CR LF; a CR or LF anywhere else is a control byte in a line.
    std::vector<QByteArrayView> lines;
    // Bytes after the last CR LF, such as a final line without one, make the whole datagram
    // invalid.
    for (qsizetype pos = 0; pos < datagram.size();) {
        const qsizetype end = datagram.indexOf(kLineEnd, pos);
        if (end < 0)
            return std::nullopt;
        lines.push_back(datagram.sliced(pos, end - pos));
        pos = end + kLineEnd.size();
    }
    if (lines.empty())
        return std::nullopt;

    Announcement a;
    const QByteArrayView header = lines.front();
    const QByteArray version = QByteArray::number(Announcement::Version);
    // The first 11 bytes, or fewer when the header is shorter, must equal the magic and a blank;
    // then the version number must match exactly, and after one blank the kind word must be the
    // whole rest of the line.
    const QByteArrayView prefix = header.first(std::min(header.size(), kMagic.size() + 1));
    if (prefix != kMagic.toByteArray() + ' ')
        return std::nullopt;
    const QByteArrayView rest = header.sliced(prefix.size());
    const qsizetype blank = rest.indexOf(' ');
    if (blank < 0 || rest.first(blank) != QByteArrayView(version))
        return std::nullopt;
    const QByteArrayView word = rest.sliced(blank + 1);
    if (word == kPresenceWord)
        a.kind = Announcement::Kind::Presence;
    else if (word == kRequestWord)
        a.kind = Announcement::Kind::Request;
    else if (word == kArrivalWord)
        a.kind = Announcement::Kind::Arrival;
    else
        return std::nullopt;

    const std::span<const Field> fields = fieldsOf(a.kind);
    std::vector<QByteArrayView> seen;
    unsigned found = 0; // bit i: fields[i] was given
    QByteArrayList cut;
    // Every following line is "key: value"; a missing separator, a key with characters other than
    // letters, digits and -, or a key given twice refuses the whole datagram, even for keys that
    // are then ignored.
    for (size_t i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !line.sliced(colon).startsWith(kSeparator))
            return std::nullopt;
        const QByteArrayView key = line.first(colon);
        if (!std::all_of(key.begin(), key.end(), isKeyChar))
            return std::nullopt;
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return std::nullopt;
        seen.push_back(key);
        const std::optional<QByteArray> value = unescape(line.sliced(colon + kSeparator.size()));
        if (!value)
            return std::nullopt;

        // The Gekuerzt value is a blank-separated list of key names, with duplicates dropped.
        if (key == kTruncatedKey) {
            for (const QByteArray &name : value->split(' ')) {
                if (!cut.contains(name))
                    cut.append(name);
            }
            continue;
        }
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const Field &f) { return f.key == key; });
        // Keys that this kind does not know are skipped, so a listener accepts lines it has no
        // field for.
        if (field == fields.end())
            continue;
        // The bit is the field's place in its array, at most 6 for the seven presence fields, so
        // the unsigned mask has room.
        found |= 1u << unsigned(field - fields.begin());
        switch (field->type) {
        case FieldType::Text:
            a.*field->text = *value;
            break;
        case FieldType::Count: {
            const std::optional<quint64> count = parseCount(*value);
            if (!count)
                return std::nullopt;
            a.*field->count = *count;
            break;
        }
        case FieldType::Outcome: {
            const auto outcome =
                std::find_if(std::begin(kOutcomes), std::end(kOutcomes),
                             [&](const OutcomeName &o) { return o.text == *value; });
            if (outcome == std::end(kOutcomes))
                return std::nullopt;
            a.outcome = outcome->outcome;
            break;
        }
        }
    }
    // Every field not marked optional must have had its line; a request without Nummer keeps 0,
    // which matches a writer that leaves Nummer out when it is 0.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].optional && !(found & (1u << unsigned(i))))
            return std::nullopt;
    }
    // Beyond the lines being present, an empty address is refused, and so is an empty client in
    // request and arrival announcements.
    if (a.address.isEmpty() || (a.kind != Announcement::Kind::Presence && a.client.isEmpty()))
        return std::nullopt;
    // Only text keys of the kind can have been cut; they are kept in the order of the lines.
    for (const Field &field : fields) {
        if (field.type == FieldType::Text && cut.contains(field.key))
            a.truncated.append(field.key.toByteArray());
    }
    return a;
}

} // namespace www
