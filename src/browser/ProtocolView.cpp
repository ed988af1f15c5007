// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/ProtocolView.h"

#include "text/Cp1252.h"

#include <QFontDatabase>
#include <QLocale>

namespace www {

namespace {

// One German locale is built once and shared by all the formatting here, so numbers get a dot
// between thousands and a decimal comma, as in "1.234" and "0,40".
const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// A byte shown by its name in a small box. The boxes of a CR LF pair differ in colour so
// that they read as two bytes.
QString mark(const QString &name, const char *colour = "#7b8d99")
{
    return QStringLiteral("<span style=\"color:#ffffff; background-color:%1;"
                          " font-size:small;\">%2</span>")
        .arg(QLatin1String(colour), name);
}

// Only bytes below 32 get a name from the table; bytesHtml calls this for nothing else but 127,
// which is the only other byte reported as DEL.
QString controlName(uchar c)
{
    static const char *const names[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (c < 32)
        return QString::fromLatin1(names[c]);
    return QStringLiteral("DEL");
}

// The singular is used only for exactly one; every other count, 0 included, takes the plural with
// the locale's thousands dots, so 25600 gives "25.600 Bytes".
QString bytesCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 Byte") : german().toString(n) + QStringLiteral(" Bytes");
}

QString paragraph(const QString &html)
{
    return QStringLiteral("<p style=\"margin-top:6px; margin-bottom:2px;\">") + html
           + QStringLiteral("</p>");
}

QString block(const QString &html)
{
    return QStringLiteral("<pre style=\"margin-left:12px; margin-top:0px;\">") + html
           + QStringLiteral("</pre>");
}

} // namespace

ProtocolView::ProtocolView(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    document()->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

// Precision falls as the value grows: 400 µs gives "0,40 ms", 4500 gives "4,5 ms", and 12345 gives
// (12345 + 500) / 1000 = 12, so "12 ms", rounded half up. Values under 10 µs, negative ones
// included, give the fixed "unter 0,01 ms"; the callers here pass only values of 0 or more.
QString ProtocolView::milliseconds(qint64 us)
{
    if (us < 10)
        return QStringLiteral("unter 0,01 ms");
    if (us < 1000)
        return german().toString(double(us) / 1000.0, 'f', 2) + QStringLiteral(" ms");
    if (us < 10000)
        return german().toString(double(us) / 1000.0, 'f', 1) + QStringLiteral(" ms");
    return german().toString(qint64((us + 500) / 1000)) + QStringLiteral(" ms");
}

QString ProtocolView::bytesHtml(QByteArrayView bytes)
{
    QString html;
    QByteArray plain;
    // Printable bytes gather in plain and are decoded and escaped a run at a time. flush must run
    // before each mark and once after the loop, or the bytes of a run would land after the mark or
    // be lost at the end.
    const auto flush = [&] {
        if (!plain.isEmpty()) {
            html += fromCp1252(plain).toHtmlEscaped();
            plain.clear();
        }
    };
    for (const char ch : bytes) {
        const uchar c = uchar(ch);
        if (c == '\r') {
            flush();
            html += mark(QStringLiteral("CR"), "#3f7fbf");
        } else if (c == '\n') {
            flush();
            // Only LF is followed by a real newline, which breaks the line inside the pre block; a
            // CR alone stays on its line, so CR LF reads as two marks and then one break.
            html += mark(QStringLiteral("LF"), "#2e9a6a") + QLatin1Char('\n');
        } else if (c < 0x20 || c == 0x7F) {
            flush();
            html += mark(controlName(c));
        } else {
            plain.append(ch);
        }
    }
    flush();
    return html;
}

// The whole HTML is built anew and set at once, replacing what was shown, so a later call shows
// the request's newer state.
void ProtocolView::showRecord(const ProtocolRecord &record)
{
    QString html;
    html += paragraph(QStringLiteral("<b>Namensauflösung:</b> ") + record.lookup.toHtmlEscaped()
                      + (record.lookupUs >= 0
                             ? QStringLiteral(" &ndash; ") + milliseconds(record.lookupUs)
                             : QString()));
    const PageRequest *request = record.request;
    // Without a connection or a request only the lookup line is shown.
    if (!record.connects || !request) {
        html += paragraph(QStringLiteral("Keine Verbindung aufgebaut."));
        setHtml(html);
        return;
    }

    const PageRequest::Timings t = request->timings();
    // A negative moment means it has not happened yet, and then nothing is appended.
    const auto at = [](qint64 us) {
        return us >= 0 ? QStringLiteral(" nach ") + milliseconds(us) : QString();
    };
    const QString target = record.host.toHtmlEscaped() + QStringLiteral(", Port ")
                           + QString::number(record.port);
    // Without a connect time the text says either that the connection is being built or that it
    // failed, chosen by whether the request still runs.
    if (t.connected >= 0)
        html += paragraph(QStringLiteral("<b>Verbindung</b> mit ") + target
                          + QStringLiteral(" hergestellt") + at(t.connected) + QLatin1Char('.'));
    else
        html += paragraph(QStringLiteral("<b>Verbindung</b> mit ") + target
                          + (request->running() ? QStringLiteral(" wird aufgebaut …")
                                                : QStringLiteral(" kam nicht zustande.")));

    if (t.sent >= 0) {
        const QByteArray sent = request->sentBytes();
        html += paragraph(QStringLiteral("<b>Gesendet</b> (") + bytesCount(sent.size())
                          + QStringLiteral(", ohne Zeilenende)") + at(t.sent) + QLatin1Char(':'));
        html += block(bytesHtml(sent));
    }

    const QByteArray &received = request->receivedBytes();
    const qint64 total = request->receivedTotal();
    if (t.sent >= 0) {
        QString head = QStringLiteral("<b>Empfangen</b> (") + bytesCount(total) + QLatin1Char(')');
        if (t.firstByte >= 0)
            head += QStringLiteral(", erstes Byte") + at(t.firstByte);
        if (t.end >= 0)
            head += QStringLiteral(", Endmarke") + at(t.end);
        else if (request->running())
            head += QStringLiteral(", warte …");
        html += paragraph(head + QLatin1Char(':'));
        // Up to HeadBytes + TailBytes (25600) bytes are shown whole; above that the first 24576
        // and the last 1024 are shown and the middle only counted, so 30000 bytes leave 30000 −
        // 24576 − 1024 = 4400 bytes unshown.
        if (received.size() <= HeadBytes + TailBytes) {
            html += block(bytesHtml(received));
        } else {
            const qsizetype left = received.size() - HeadBytes - TailBytes;
            html += block(bytesHtml(QByteArrayView(received).first(HeadBytes)));
            html += paragraph(QStringLiteral("<i>… ") + bytesCount(left)
                              + QStringLiteral(" hier nicht gezeigt …</i>"));
            html += block(bytesHtml(QByteArrayView(received).last(TailBytes)));
        }
        // receivedTotal counts every byte received and receivedBytes only the kept ones, so the
        // difference is what was not kept.
        if (total > received.size())
            html += paragraph(QStringLiteral("<i>Weitere ") + bytesCount(total - received.size())
                              + QStringLiteral(" wurden nicht aufbewahrt.</i>"));
    }

    // The closing line appears only once the request has ended and a connection was made at some
    // point.
    if (!request->running() && t.connected >= 0) {
        const QString how = request->outcome() == PageRequest::Outcome::Stopped
                                ? QStringLiteral("Angehalten; Verbindung getrennt.")
                                : QStringLiteral("Verbindung getrennt.");
        html += paragraph(how);
    }
    setHtml(html);
}

} // namespace www
