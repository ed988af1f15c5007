// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageText.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WWW_WIRE_SCAN_X86 1
#include <immintrin.h>
#endif

namespace www {

namespace {

// Calls onLine(begin, length) for every line of the page, in order: the plain walk, one
// byte at a time. PageLineConverter makes the same cut with memchr, for speed;
// test_page_text and fuzz_page_lines hold the two to the same lines.
template <typename OnLine>
void forEachLine(const QByteArray &bytes, OnLine onLine)
{
    const char *data = bytes.constData();
    qsizetype end = bytes.size();
    // A NUL byte ends the text; the line in progress ends with it.
    if (const void *nul = std::memchr(data, '\0', size_t(end)))
        end = static_cast<const char *>(nul) - data;

    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < end) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            onLine(lineStart, i - lineStart);
            i += (c == '\r' && i + 1 < end && data[i + 1] == '\n') ? 2 : 1;
            lineStart = i;
        } else {
            ++i;
        }
    }
    // A last line without an end is a line; an end at the very end adds none.
    if (lineStart < end)
        onLine(lineStart, end - lineStart);
}

// ---- the wire form check ----------------------------------------------------------------
//
// Bytes made of whole lines in wire form: no NUL, and every CR directly followed by an LF
// and every LF directly preceded by a CR (the first byte has nothing before it). Per block
// of bytes that is one comparison of bit masks: the CR mask shifted by one (with the last
// CR bit of the block before carried in) equals the LF mask.

// The byte-wise rule, for the bytes after the last whole block; carry: the byte before
// was a CR. Returns false at the first fault.
bool scalarLines(const unsigned char *p, qsizetype size, std::uint64_t carry)
{
    for (qsizetype i = 0; i < size; ++i) {
        const std::uint64_t cr = p[i] == '\r';
        const std::uint64_t lf = p[i] == '\n';
        if ((carry ^ lf) != 0 || p[i] == 0)
            return false;
        carry = cr;
    }
    return carry == 0;
}

#ifdef WWW_WIRE_SCAN_X86

__attribute__((target("sse2"))) inline std::uint64_t mask(__m128i v)
{
    return std::uint64_t(std::uint16_t(_mm_movemask_epi8(v)));
}

__attribute__((target("avx2"))) inline std::uint64_t mask(__m256i v)
{
    return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(v)));
}

__attribute__((target("sse2"))) bool sse2Lines(const unsigned char *p, qsizetype size)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t carry = 0;
    std::uint64_t bad = 0;
    qsizetype i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 48));
        const std::uint64_t crs = mask(_mm_cmpeq_epi8(a, cr)) | mask(_mm_cmpeq_epi8(b, cr)) << 16
                                  | mask(_mm_cmpeq_epi8(c, cr)) << 32
                                  | mask(_mm_cmpeq_epi8(d, cr)) << 48;
        const std::uint64_t lfs = mask(_mm_cmpeq_epi8(a, lf)) | mask(_mm_cmpeq_epi8(b, lf)) << 16
                                  | mask(_mm_cmpeq_epi8(c, lf)) << 32
                                  | mask(_mm_cmpeq_epi8(d, lf)) << 48;
        const __m128i lowest = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
        bad |= mask(_mm_cmpeq_epi8(lowest, zero));
        bad |= ((crs << 1) | carry) ^ lfs;
        carry = crs >> 63;
    }
    return bad == 0 && scalarLines(p + i, size - i, carry);
}

__attribute__((target("avx2"))) bool avx2Lines(const unsigned char *p, qsizetype size)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t carry = 0;
    std::uint64_t bad = 0;
    qsizetype i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32));
        const std::uint64_t crs = mask(_mm256_cmpeq_epi8(a, cr)) | mask(_mm256_cmpeq_epi8(b, cr)) << 32;
        const std::uint64_t lfs = mask(_mm256_cmpeq_epi8(a, lf)) | mask(_mm256_cmpeq_epi8(b, lf)) << 32;
        bad |= mask(_mm256_cmpeq_epi8(_mm256_min_epu8(a, b), zero));
        bad |= ((crs << 1) | carry) ^ lfs;
        carry = crs >> 63;
    }
    return bad == 0 && scalarLines(p + i, size - i, carry);
}

__attribute__((target("avx512bw"))) bool avx512Lines(const unsigned char *p, qsizetype size)
{
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    std::uint64_t carry = 0;
    std::uint64_t bad = 0;
    qsizetype i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m512i a = _mm512_loadu_si512(p + i);
        const std::uint64_t crs = _mm512_cmpeq_epi8_mask(a, cr);
        const std::uint64_t lfs = _mm512_cmpeq_epi8_mask(a, lf);
        bad |= _mm512_testn_epi8_mask(a, a); // the NUL bytes
        bad |= ((crs << 1) | carry) ^ lfs;
        carry = crs >> 63;
    }
    return bad == 0 && scalarLines(p + i, size - i, carry);
}

int availableScanLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return 3;
    if (__builtin_cpu_supports("avx2"))
        return 2;
    return 1; // every x86-64 has SSE2
}

#else

int availableScanLevel()
{
    return 0;
}

#endif

std::atomic<int> g_scanLevel {-1};

int scanLevel()
{
    int level = g_scanLevel.load(std::memory_order_relaxed);
    if (level < 0) {
        level = availableScanLevel();
        g_scanLevel.store(level, std::memory_order_relaxed);
    }
    return level;
}

bool wholeWireLines(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    switch (scanLevel()) {
#ifdef WWW_WIRE_SCAN_X86
    case 3:
        return avx512Lines(p, size);
    case 2:
        return avx2Lines(p, size);
    case 1:
        return sse2Lines(p, size);
#endif
    default:
        return scalarLines(p, size, 0);
    }
}

} // namespace

QByteArrayList SplitPageLines(const QByteArray &bytes)
{
    QByteArrayList lines;
    forEachLine(bytes,
                [&](qsizetype begin, qsizetype length) { lines.append(bytes.mid(begin, length)); });
    return lines;
}

qsizetype PageLineConverter::convert(const char *data, qsizetype size, char *out)
{
    if (m_ended || size == 0)
        return 0;
    const char *p = data;
    const char *stop = data + size;
    if (const void *nul = std::memchr(p, '\0', size_t(size))) {
        stop = static_cast<const char *>(nul);
        m_ended = true;
    }
    if (m_afterCr && p < stop && *p == '\n')
        ++p; // the LF of a CR LF cut between two pieces
    m_afterCr = false;

    // This runs for every request on the whole page, so it works on raw memory: memchr
    // finds the line ends (vectorised in the C library) and each line is one memcpy.
    const auto find = [stop](const char *from, char c) {
        const void *hit = std::memchr(from, c, size_t(stop - from));
        return hit ? static_cast<const char *>(hit) : stop;
    };
    char *o = out;
    const char *nextCr = find(p, '\r');
    const char *nextLf = find(p, '\n');
    while (p < stop) {
        if (nextCr < p)
            nextCr = find(p, '\r');
        if (nextLf < p)
            nextLf = find(p, '\n');
        const char *eol = nextCr < nextLf ? nextCr : nextLf;
        std::memcpy(o, p, size_t(eol - p));
        o += eol - p;
        if (eol == stop) {
            m_inLine = true; // the line goes on in the next piece, or ends with the text
            break;
        }
        *o++ = '\r';
        *o++ = '\n';
        m_inLine = false;
        if (*eol == '\r') {
            if (eol + 1 == stop) {
                m_afterCr = true;
                p = stop;
                break;
            }
            p = eol + (eol[1] == '\n' ? 2 : 1);
        } else {
            p = eol + 1;
        }
    }
    return o - out;
}

qsizetype PageLineConverter::finish(char *out)
{
    m_ended = true;
    m_afterCr = false;
    if (!m_inLine)
        return 0;
    m_inLine = false;
    out[0] = '\r';
    out[1] = '\n';
    return 2;
}

void AppendPageLinesWireText(QByteArray &wire, const QByteArray &bytes)
{
    // Room for the worst case (every byte a lone CR or LF), plus the line end after a
    // last line without one.
    const qsizetype base = wire.size();
    wire.resize(base + PageLineConverter::roomFor(bytes.size()) + 2);
    PageLineConverter converter;
    char *out = wire.data() + base;
    qsizetype used = converter.convert(bytes.constData(), bytes.size(), out);
    used += converter.finish(out + used);
    wire.truncate(base + used);
}

QByteArray PageLinesWireText(const QByteArray &bytes)
{
    QByteArray wire;
    AppendPageLinesWireText(wire, bytes);
    return wire;
}

WireForm WireFormOf(const char *data, qsizetype size)
{
    if (size == 0)
        return WireForm::Exact;
    // Whole lines up to the last LF; after it at most a last line without an end.
    const void *lastLf = ::memrchr(data, '\n', size_t(size));
    const qsizetype lines = lastLf ? static_cast<const char *>(lastLf) - data + 1 : 0;
    if (!wholeWireLines(data, lines))
        return WireForm::Other;
    if (lines == size)
        return WireForm::Exact;
    const char *rest = data + lines;
    const size_t restSize = size_t(size - lines);
    if (std::memchr(rest, '\r', restSize) || std::memchr(rest, '\0', restSize))
        return WireForm::Other;
    return WireForm::MissingLastEnd;
}

int SetWireFormScanLevel(int level)
{
    const int available = availableScanLevel();
    g_scanLevel = level < 0 ? available : (level < available ? level : available);
    return g_scanLevel;
}

} // namespace www
