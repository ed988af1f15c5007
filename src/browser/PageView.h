// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "client/LinkFinder.h"

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>

#include <optional>

namespace www {

// The lines of a page as plain text that can be selected and copied, with the targets
// of the class web shown as links. Links are looked for only in the lines on screen,
// so that a page of megabytes opens as fast as a short one.
class PageView : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Longer lines are shown in pieces of at most this many characters, broken after a
    // blank where one is near: the text layout of one paragraph of megabytes takes
    // minutes, while pieces are laid out only when they come on screen.
    static constexpr qsizetype MaxPieceLength = 2000;
    // Each block costs some microseconds to build: a flood of empty lines is shown up to
    // this many blocks.
    static constexpr qsizetype MaxBlocks = 100000;

    explicit PageView(QWidget *parent = nullptr);

    // Shows the page lines (Windows-1252 bytes); control bytes show as "�".
    // Returns false when lines had to be left out (see MaxBlocks).
    bool showLines(const QList<QByteArray> &lines, const LinkFinder &finder);
    void clearPage();

    // The link at a position of the document, if any.
    std::optional<PageLink> linkAt(int documentPosition) const;
    // Where the character at start of a block is on screen.
    QPoint linkPoint(int block, qsizetype start) const;

    // A page line in the pieces that are shown as blocks.
    static QList<QByteArray> pieces(const QByteArray &line);

    // The text shown for a line: Windows-1252 decoded, one character per byte, control
    // bytes and the bytes Windows-1252 leaves undefined as U+FFFD.
    static QString displayText(const QByteArray &line);

Q_SIGNALS:
    void linkHovered(const QByteArray &target); // empty when the pointer leaves a link
    void linkActivated(const QByteArray &target);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<PageLink> linkUnder(const QPoint &viewportPos) const;
    void markVisibleLinks();
    void setHovered(const QByteArray &target);

    QList<QByteArray> m_lines; // one per block of the document
    bool m_replacing = false;
    LinkFinder m_finder;
    QByteArray m_hovered;
    std::optional<PageLink> m_pressed;
    int m_pressedLine = -1;
};

} // namespace www
