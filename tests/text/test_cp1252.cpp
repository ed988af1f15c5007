// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/Cp1252.h"

#include <gtest/gtest.h>

using www::fromCp1252;
using www::toCp1252;

namespace {

struct ByteChar
{
    unsigned char byte;
    char16_t unicode;
};

// The block where Windows-1252 and Latin-1 part ways, with both ends and the five
// undefined bytes, plus a few neighbours that must stay Latin-1.
constexpr ByteChar kMappings[] = {
    {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
    {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6},
    {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
    {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
    {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161},
    {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0},
    {0xC4, 0x00C4}, {0xD6, 0x00D6}, {0xDC, 0x00DC}, {0xDF, 0x00DF}, {0xE4, 0x00E4}, {0xF6, 0x00F6},
    {0xFC, 0x00FC}, {0xFF, 0x00FF},
};

} // namespace

TEST(Cp1252, singleBytes_mapBothWays)
{
    for (const ByteChar &m : kMappings) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(m.byte));
        const QByteArray bytes(1, char(m.byte));
        const QString text = fromCp1252(bytes);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text.at(0).unicode(), m.unicode);
        EXPECT_EQ(toCp1252(QString(QChar(m.unicode))), bytes);
    }
}

TEST(Cp1252, allBytes_roundTripInOneText)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
    EXPECT_EQ(fromCp1252(toCp1252(text)), text);
}

TEST(Cp1252, germanText_isTheExpectedBytes)
{
    const QString text = QStringLiteral("Datei Grüße – 5 € kann nicht geöffnet werden");
    const QByteArray bytes = QByteArrayLiteral("Datei Gr\xFC\xDF"
                                               "e \x96 5 \x80 kann nicht ge\xF6"
                                               "ffnet werden");
    EXPECT_EQ(toCp1252(text), bytes);
    EXPECT_EQ(fromCp1252(bytes), text);
}

TEST(Cp1252, unmappableCharacters_becomeOneQuestionMarkEach)
{
    // U+0080 and U+009F are C1 controls whose bytes Windows-1252 gives to other
    // characters; U+0100 and U+4E2D lie outside; U+1F600 takes two UTF-16 units but is
    // one character; a lone surrogate is no character at all.
    QString text;
    text.append(QChar(0x0080)).append(QChar(0x009F)).append(QChar(0x0100)).append(QChar(0x4E2D));
    text.append(QString::fromUcs4(U"\U0001F600", 1));
    text.append(QChar(0xD800)).append(u'x');
    EXPECT_EQ(toCp1252(text), QByteArrayLiteral("??????x"));
}

TEST(Cp1252, emptyText_staysEmpty)
{
    EXPECT_TRUE(fromCp1252(QByteArray()).isEmpty());
    EXPECT_TRUE(toCp1252(QString()).isEmpty());
}
