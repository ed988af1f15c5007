// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/ReportHtml.h"

#include "browser/PageView.h"

#include <QStringList>

namespace www {

namespace {

// Each span's text is escaped before it is wrapped, so its own markup characters show as text. A
// link appends its target first and then uses the new last index, so with targets holding 2
// entries the next link becomes "#t2"; targets is dereferenced only for link spans.
QString spansHtml(const QList<ReportSpan> &spans, QList<QByteArray> *targets)
{
    QString html;
    for (const ReportSpan &span : spans) {
        const QString escaped = span.text.toHtmlEscaped();
        switch (span.kind) {
        case ReportSpan::Kind::Text:
            html += escaped;
            break;
        case ReportSpan::Kind::Strong:
            html += QStringLiteral("<b>") + escaped + QStringLiteral("</b>");
            break;
        case ReportSpan::Kind::Code:
            html += QStringLiteral("<code>") + escaped + QStringLiteral("</code>");
            break;
        case ReportSpan::Kind::Quoted:
            html += QStringLiteral("„") + escaped + QStringLiteral("“");
            break;
        case ReportSpan::Kind::Link:
            targets->append(span.target);
            html += QStringLiteral("<a href=\"#t%1\">").arg(targets->size() - 1) + escaped
                    + QStringLiteral("</a>");
            break;
        }
    }
    return html;
}

} // namespace

QString ReportHtml(const ReportText &text, QList<QByteArray> *targets)
{
    QString html;
    // The same targets list runs through every block, so link numbers keep rising across the whole
    // text.
    for (const ReportBlock &block : text) {
        switch (block.kind) {
        case ReportBlock::Kind::Paragraph:
            // Each item of a paragraph block becomes its own p element.
            for (const QList<ReportSpan> &item : block.items)
                html += QStringLiteral("<p>") + spansHtml(item, targets) + QStringLiteral("</p>");
            break;
        case ReportBlock::Kind::List:
            html += QStringLiteral("<ul>");
            for (const QList<ReportSpan> &item : block.items)
                html += QStringLiteral("<li>") + spansHtml(item, targets) + QStringLiteral("</li>");
            html += QStringLiteral("</ul>");
            break;
        case ReportBlock::Kind::Preformatted: {
            // Shown as received, control bytes made visible as on a page.
            QStringList lines;
            for (const QByteArray &line : block.preformatted)
                lines << PageView::displayText(line);
            // Escaping comes after displayText and the join, so bytes such as < in the received
            // lines show literally.
            html += QStringLiteral("<pre>") + lines.join(QLatin1Char('\n')).toHtmlEscaped()
                    + QStringLiteral("</pre>");
            break;
        }
        }
    }
    return html;
}

QString MessageHtml(const VisitReport &report, QList<QByteArray> *targets)
{
    return QStringLiteral("<h2>") + report.title.toHtmlEscaped() + QStringLiteral("</h2>")
           + ReportHtml(report.text, targets);
}

QString NoticeHtml(const VisitReport &report, QList<QByteArray> *targets)
{
    // One line: "<b>Title:</b> text", the paragraphs of the text run on.
    QStringList parts {QStringLiteral("<b>") + report.title.toHtmlEscaped()
                       + QStringLiteral(":</b>")};
    // Only the items of each block are used, so the lines of a preformatted block do not appear in
    // a notice.
    for (const ReportBlock &block : report.text)
        for (const QList<ReportSpan> &item : block.items)
            parts << spansHtml(item, targets);
    return parts.join(QLatin1Char(' '));
}

} // namespace www
