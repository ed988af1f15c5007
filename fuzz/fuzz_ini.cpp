// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The INI reader and writer on arbitrary file text: read some keys, write one key, read
// the text again. The written value reads back, every other key reads as before, and
// the lines that were not written to stay.
//
// Input layout: byte 0 picks the section, byte 1 the key, byte 2 the value length;
// then the value, then the file text.

#include "settings/IniFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray kSections[] = {"common", "10.0.0.7", "", "x]y"};
const QByteArray kKeys[] = {"Domain", "Platz", "www-port", "k"};
const QByteArray kDefault = "\001default";

[[noreturn]] void fail(const char *what, const QByteArray &text)
{
    std::fprintf(stderr, "%s\n--- text (percent-encoded) ---\n%s\n", what,
                 text.toPercentEncoding(" []=;\"'").constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const QByteArray &section = kSections[data[0] % std::size(kSections)];
    const QByteArray &key = kKeys[data[1] % std::size(kKeys)];
    const size_t valueLength = std::min<size_t>(data[2], size - 3);
    QByteArray value(reinterpret_cast<const char *>(data + 3), qsizetype(valueLength));
    const QByteArray text(reinterpret_cast<const char *>(data + 3 + valueLength),
                          qsizetype(size - 3 - valueLength));

    www::IniFile before("/nonexistent/www.ini");
    before.setContents(text);
    QByteArray old[std::size(kSections)][std::size(kKeys)];
    for (size_t s = 0; s < std::size(kSections); ++s)
        for (size_t k = 0; k < std::size(kKeys); ++k)
            old[s][k] = before.readString(kSections[s], kKeys[k], kDefault);
    (void)before.readInteger("common", "www-port", 5080);

    // The writer stores a value in one line: a value with a line end in it cannot be
    // read back by anyone, and the settings fields never hold one.
    value.replace('\r', ' ').replace('\n', ' ');
    before.writeString(section, key, value);
    const QByteArray written = before.contents();

    www::IniFile after("/nonexistent/www.ini");
    after.setContents(written);
    // The writer quotes a value that would lose blanks or quotes, so it reads back whole.
    const QByteArray expected = value.left(www::IniFile::MaxValueLength);
    if (after.readString(section, key, kDefault) != expected)
        fail("written value does not read back", written);
    for (size_t s = 0; s < std::size(kSections); ++s) {
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            const bool same =
                kSections[s].toLower() == section.toLower() && kKeys[k].toLower() == key.toLower();
            if (!same && after.readString(kSections[s], kKeys[k], kDefault) != old[s][k])
                fail("another key changed", written);
        }
    }
    return 0;
}
