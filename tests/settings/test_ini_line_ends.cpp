// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Writing into a file whose text ends in a lone CR (found by fuzz/fuzz_ini). A lone CR
// is no line end to the reader, so the writer must neither copy it as the line end of
// new lines nor put a new line right behind it: the new key would be swallowed by the
// line before, and that line would read differently.

#include "settings/IniFile.h"

#include <gtest/gtest.h>

using www::IniFile;

TEST(IniLineEnds, writeAfterTextEndingInLoneCr_readsBackAndKeepsOtherKeys)
{
    struct Case
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"new section after a lone CR", "[common]\ndelay=5\r"},
        {"only line ends in a lone CR", "[common]\r"},
        {"key added to a section ending in a lone CR", "[10.0.0.7]\nPlatz=3\r"},
        {"no LF anywhere", "x[\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini("/nonexistent/www.ini");
        ini.setContents(c.text);
        const QByteArray delay = ini.readString("common", "delay", "-");
        const QByteArray platz = ini.readString("10.0.0.7", "Platz", "-");
        ini.writeString("10.0.0.7", "Domain", "server1");
        IniFile again("/nonexistent/www.ini");
        again.setContents(ini.contents());
        EXPECT_EQ(again.readString("10.0.0.7", "Domain", "-"), "server1")
            << ini.contents().toPercentEncoding().constData();
        EXPECT_EQ(again.readString("common", "delay", "-"), delay);
        EXPECT_EQ(again.readString("10.0.0.7", "Platz", "-"), platz);
    }
}
