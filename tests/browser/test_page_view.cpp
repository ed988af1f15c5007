// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/PageView.h"

#include <QTextBlock>
#include <QtTest>

using www::PageView;

class TestPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs raw bytes with the text displayText must give. Letters map one to one, and so
    // do Windows-1252 high bytes such as the euro sign and the quote in "windows1252". Tab is
    // kept, and NUL, CR, LF, ESC, DEL and bytes with no character all become U+FFFD, so the output
    // always has as many characters as the input has bytes.
    void displayText_oneCharacterPerByteWithControlsVisible_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("abc") << QStringLiteral("abc");
        QTest::newRow("windows1252") << QByteArray("\xe4\x80\x93") << QStringLiteral(u"ä€“");
        QTest::newRow("tabStays") << QByteArray("a\tb") << QStringLiteral("a\tb");
        QTest::newRow("nulCrLfEscDel")
            << QByteArrayLiteral("\0\r\n\x1b\x7f") << QStringLiteral(u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("undefinedByte") << QByteArray("\x81\x9d") << QStringLiteral(u"\uFFFD\uFFFD");
    }
    void displayText_oneCharacterPerByteWithControlsVisible()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(PageView::displayText(bytes), shown);
        QCOMPARE(PageView::displayText(bytes).size(), bytes.size()); // link offsets stay valid
    }

    // Each row gives a line and the piece sizes it must be cut into. In "blankNearTheEnd" the
    // blank is at index max-10, so the first piece ends right after it with max-9 bytes and the 50
    // b's follow. In "blankTooFarBack" the only blank is at max/2, too far back to use, so the cut
    // falls at max and the rest is max/2+1 bytes.
    void pieces_breakLongLinesAfterANearBlank_data()
    {
        const qsizetype max = PageView::MaxPieceLength;
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("short") << QByteArray(max, 'a') << QList<qsizetype> {max};
        QTest::newRow("noBlank") << QByteArray(2 * max + 5, 'a')
                                 << QList<qsizetype> {max, max, 5};
        QTest::newRow("blankNearTheEnd")
            << QByteArray(max - 10, 'a') + ' ' + QByteArray(50, 'b')
            << QList<qsizetype> {max - 9, 50};
        QTest::newRow("blankTooFarBack")
            << QByteArray(max / 2, 'a') + ' ' + QByteArray(max, 'b')
            << QList<qsizetype> {max, max / 2 + 1};
    }
    void pieces_breakLongLinesAfterANearBlank()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<qsizetype>, sizes);
        const QList<QByteArray> pieces = PageView::pieces(line);
        QList<qsizetype> got;
        for (const QByteArray &piece : pieces)
            got << piece.size();
        QCOMPARE(got, sizes);
        // Joining the pieces must give back the line byte for byte, so cutting neither drops nor
        // adds anything.
        QCOMPARE(pieces.join(), line);
    }

    void giantLineAndFloodOfLines_areShownWithinBounds()
    {
        PageView view;
        view.resize(600, 400);
        view.show();
        QByteArray giant;
        while (giant.size() < 3 * 1024 * 1024)
            giant += "Text zoo.de ";
        QVERIFY(view.showLines({giant}, www::LinkFinder({"zoo.de"})));
        QVERIFY(view.blockCount() > 1000);
        // The inserted block breaks are the only newlines, so removing them must restore the 3 MiB
        // line exactly.
        QCOMPARE(view.toPlainText().remove(QLatin1Char('\n')), QString::fromLatin1(giant));
        // "zoo.de" starts at index 5 of "Text zoo.de ", so a link there shows the finder's offsets
        // still point into the split text.
        QVERIFY(view.linkAt(5).has_value());

        // A list of MaxBlocks + 1 empty lines is refused, yet the view is left holding exactly
        // MaxBlocks blocks. The next call below replaces all of them.
        QVERIFY(!view.showLines(QList<QByteArray>(PageView::MaxBlocks + 1), www::LinkFinder()));
        QCOMPARE(view.blockCount(), PageView::MaxBlocks);
        QVERIFY(view.showLines({"klein"}, www::LinkFinder()));
        QCOMPARE(view.toPlainText(), QStringLiteral("klein"));
    }
};

QTEST_MAIN(TestPageView)
#include "test_page_view.moc"
