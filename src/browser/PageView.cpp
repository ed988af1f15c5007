// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/PageView.h"

#include "text/Cp1252.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>

namespace www {

PageView::PageView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // The page can be selected and copied but never edited, and without an undo stack replacing a
    // large page keeps no copy of the old text.
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // A caret that the keyboard moves, so that a link can be reached and opened with
    // Return without a mouse.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The system's fixed-width font at 1.15 times its point size, so the page lines keep their
    // columns.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    setFont(font);
    // Without tracking, mouseMoveEvent only arrives while a button is held; hover feedback needs
    // it on every move.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Links are marked only in the blocks on screen, so each scroll has to mark them again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PageView::markVisibleLinks);
}

QString PageView::displayText(const QByteArray &line)
{
    // The control pictures (U+2400 ...) are missing from the usual fonts: every byte
    // that has no glyph of its own shows as the replacement character, and the protocol
    // view names it.
    QString text = fromCp1252(line);
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // Characters below 0x20 except tab, and 0x7F through 0x9F, become U+FFFD one for one, so
        // the text keeps its length; a line holding 0x41 0x0D shows as "A" followed by the
        // replacement character.
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0))
            c = QChar(char16_t(0xFFFD));
    }
    return text;
}

// Splits a line longer than MaxPieceLength into pieces of at most that length each, so that no
// single text block gets too long.
QList<QByteArray> PageView::pieces(const QByteArray &line)
{
    if (line.size() <= MaxPieceLength)
        return {line};
    QList<QByteArray> result;
    qsizetype pos = 0;
    while (line.size() - pos > MaxPieceLength) {
        qsizetype end = pos + MaxPieceLength;
        // A blank in the last tenth of the piece; never search further back.
        constexpr qsizetype window = MaxPieceLength / 10;
        // Only the last tenth is searched. With a limit of 100 the window is bytes 90 to 99; a
        // blank at offset 3 there gives end = 100 - 10 + 3 + 1 = 94, so the blank stays at the end
        // of the first piece. Each piece is therefore at least 91 bytes, and the loop always
        // advances.
        const qsizetype blank = QByteArrayView(line).sliced(end - window, window).lastIndexOf(' ');
        if (blank >= 0)
            end = end - window + blank + 1;
        result.append(line.mid(pos, end - pos));
        pos = end;
    }
    // What is left after the loop is at most MaxPieceLength bytes, and it is never empty.
    result.append(line.mid(pos));
    return result;
}

// Returns false when pieces had to be dropped. MaxBlocks limits pieces, not lines, so the last
// line's pieces can overshoot the limit and are cut back below.
bool PageView::showLines(const QList<QByteArray> &lines, const LinkFinder &finder)
{
    // The press and hover belong to links of the old page, which are gone.
    m_pressed.reset();
    setHovered(QByteArray());
    QList<QByteArray> blocks;
    blocks.reserve(qMin(lines.size(), MaxBlocks));
    qsizetype size = 0;
    bool all = true;
    for (const QByteArray &line : lines) {
        if (blocks.size() >= MaxBlocks) {
            all = false;
            break;
        }
        blocks.append(pieces(line));
        // The byte count plus one newline per line is only a capacity hint for the QString.
        size += line.size() + 1;
    }
    if (blocks.size() > MaxBlocks) {
        blocks.resize(MaxBlocks);
        all = false;
    }
    QString text;
    text.reserve(size + blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            text.append(QLatin1Char('\n'));
        text.append(displayText(blocks[i]));
    }
    {
        // The scroll bar moves while the text is replaced: no marking in between.
        const QScopedValueRollback guard(m_replacing, true);
        // While m_lines is empty, linkAt finds nothing, so a link lookup during the replacement
        // cannot index stale pieces.
        m_lines.clear();
        setPlainText(text);
    }
    // m_lines holds one piece per text block, so a block number indexes straight into it.
    m_lines = std::move(blocks);
    m_finder = finder;
    markVisibleLinks();
    return all;
}

void PageView::clearPage()
{
    showLines({}, LinkFinder());
}


std::optional<PageLink> PageView::linkAt(int documentPosition) const
{
    const QTextBlock block = document()->findBlock(documentPosition);
    if (!block.isValid() || block.blockNumber() >= m_lines.size())
        return std::nullopt;
    // The character offset inside the block is used as the index into that block's bytes.
    return m_finder.linkAt(m_lines[block.blockNumber()], documentPosition - block.position());
}

QPoint PageView::linkPoint(int blockNumber, qsizetype start) const
{
    const QTextBlock block = document()->findBlockByNumber(blockNumber);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + int(start));
    const QRect r = cursorRect(cursor);
    // Two pixels right of the link's first character and halfway down its line, a point that
    // linkUnder resolves to that same link.
    return QPoint(r.left() + 2, r.center().y());
}

std::optional<PageLink> PageView::linkUnder(const QPoint &pos) const
{
    const QTextCursor cursor = cursorForPosition(pos);
    const QRect r = cursorRect(cursor);
    if (pos.y() < r.top() || pos.y() > r.bottom() + 1)
        return std::nullopt; // below the last line
    // cursorForPosition gives the gap nearest to the point: the character under it is
    // the one to the left of that gap when the point lies left of it.
    int position = cursor.position();
    if (pos.x() < r.left()) {
        if (cursor.positionInBlock() == 0)
            return std::nullopt;
        --position;
    }
    const QTextBlock block = cursor.block();
    // block.length() counts the block separator, so length minus one is the number of visible
    // characters.
    if (position - block.position() >= block.length() - 1)
        return std::nullopt; // right of the line's end
    return linkAt(position);
}

void PageView::markVisibleLinks()
{
    if (m_replacing)
        return;
    QList<QTextEdit::ExtraSelection> selections;
    QTextCharFormat format;
    format.setForeground(palette().color(QPalette::Link));
    format.setFontUnderline(true);
    const int height = viewport()->height();
    const QPointF offset = contentOffset();
    // The scan stops at the first block whose top lies below the viewport, or past the last stored
    // piece.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).top() > height)
            break;
        if (block.blockNumber() >= m_lines.size())
            break;
        for (const PageLink &link : m_finder.find(m_lines[block.blockNumber()])) {
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(document());
            selection.cursor.setPosition(block.position() + int(link.start));
            selection.cursor.setPosition(block.position() + int(link.start + link.length),
                                         QTextCursor::KeepAnchor);
            selection.format = format;
            selections.append(selection);
        }
    }
    // Replaces every earlier marking, so links scrolled out of view lose theirs.
    setExtraSelections(selections);
}

void PageView::setHovered(const QByteArray &target)
{
    // linkHovered is emitted only on a change; an empty target means no link and brings back the
    // I-beam.
    if (target == m_hovered)
        return;
    m_hovered = target;
    viewport()->setCursor(target.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    Q_EMIT linkHovered(target);
}

void PageView::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    const std::optional<PageLink> link = linkUnder(event->position().toPoint());
    setHovered(link ? link->target : QByteArray());
}

void PageView::leaveEvent(QEvent *event)
{
    QPlainTextEdit::leaveEvent(event);
    setHovered(QByteArray());
}

void PageView::mousePressEvent(QMouseEvent *event)
{
    // Any press clears an earlier pending link; only a left press over a link arms a click.
    m_pressed.reset();
    if (event->button() == Qt::LeftButton) {
        m_pressed = linkUnder(event->position().toPoint());
        m_pressedLine = cursorForPosition(event->position().toPoint()).blockNumber();
    }
    QPlainTextEdit::mousePressEvent(event);
}

void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared before the checks, so one press can activate at most once.
    const std::optional<PageLink> pressed = std::exchange(m_pressed, std::nullopt);
    // A drag that selected text is a selection, not a click.
    if (textCursor().hasSelection())
        return;
    const QPoint pos = event->position().toPoint();
    const std::optional<PageLink> released = linkUnder(pos);
    // Also requiring the same block keeps a link that appears on two lines from counting as one
    // click.
    if (released && *released == *pressed && cursorForPosition(pos).blockNumber() == m_pressedLine)
        Q_EMIT linkActivated(released->target);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        const int position = textCursor().position();
        std::optional<PageLink> link = linkAt(position);
        // With the caret just after a link's last character, the character to its left is checked.
        if (!link && textCursor().positionInBlock() > 0)
            link = linkAt(position - 1); // the caret right behind a link
        if (link) {
            Q_EMIT linkActivated(link->target);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the lines and changes which blocks are on screen.
    markVisibleLinks();
}

} // namespace www
