// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace www {

// Splits page bytes into lines: a line ends at CR LF, a lone CR or a lone LF; a last
// line without an end is a line; an end at the very end makes no extra empty line; an
// empty file has no lines. A NUL byte ends the text (the line in progress ends there).
// The rule written plainly; the request handler uses PageLineConverter, which must give
// the same lines.
QByteArrayList SplitPageLines(const QByteArray &bytes);

// The page lines as they go on the wire: every line followed by CR LF, in one array.
// Same result as joining SplitPageLines with "\r\n" after each line, without the list.
QByteArray PageLinesWireText(const QByteArray &bytes);
// The same, appended to wire (the frame being built), without an extra copy.
void AppendPageLinesWireText(QByteArray &wire, const QByteArray &bytes);

// The wire text of a page made piece by piece, for a page read in chunks: the pieces
// may be cut anywhere (also between CR and LF), and together they give exactly what
// AppendPageLinesWireText gives for the whole.
class PageLineConverter
{
public:
    // Room convert() may need for size bytes: every byte can become two (a lone CR or
    // LF becomes CR LF).
    static constexpr qsizetype roomFor(qsizetype size) { return 2 * size; }

    // Writes the wire text of the next size bytes to out (roomFor(size) bytes of room)
    // and returns how many it wrote. After a NUL byte the text has ended, and the rest
    // (also of later pieces) is ignored.
    qsizetype convert(const char *data, qsizetype size, char *out);
    // Ends the text: CR LF after a last line without an end (up to 2 bytes to out);
    // returns how many bytes it wrote.
    qsizetype finish(char *out);

    // A NUL byte has ended the text.
    bool ended() const { return m_ended; }
    // Bytes whose WireFormOf is Exact or MissingLastEnd convert to themselves, whatever
    // came before (they begin with no LF that a CR before could take). A piece that went
    // out as it is instead of through convert() is told here by its last byte.
    void passedAsIs(char lastByte)
    {
        m_inLine = lastByte != '\n';
        m_afterCr = false;
    }

private:
    bool m_afterCr = false; // the last byte was a CR: an LF next belongs to it
    bool m_inLine = false;  // bytes of a line went out, its end has not
    bool m_ended = false;
};

// How page bytes stand to their wire text.
enum class WireForm {
    Exact,          // the wire text is the bytes themselves (every line ends in CR LF, or empty)
    MissingLastEnd, // the wire text is the bytes and CR LF: only the last line has no end
    Other,          // a lone CR or LF, or a NUL: the bytes must be converted
};
// One pass over the bytes, vectorised where the processor allows.
WireForm WireFormOf(const char *data, qsizetype size);

// Test seam: the widest vector instructions the wire form check may use (0 none,
// 1 SSE2, 2 AVX2, 3 AVX-512), clamped to what the processor has; returns the level in
// use afterwards. Process-wide; production code never calls it.
int SetWireFormScanLevel(int level);

} // namespace www
