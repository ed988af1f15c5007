// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/AsciiCase.h"

namespace www {

namespace {

// Only bytes 'A' to 'Z' change; bytes from 0x80 up, such as Windows-1252 umlauts, fall outside
// that range and stay as they are.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

// The copy taken by value is changed in place and returned.
QByteArray AsciiUpper(QByteArray text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

QByteArray AsciiLower(QByteArray text)
{
    for (char &c : text)
        c = asciiLower(c);
    return text;
}

bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    // Each byte maps to exactly one byte, so different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool StartsWithIgnoringAsciiCase(QByteArrayView text, QByteArrayView prefix)
{
    // The size check comes first so that first() never asks for more bytes than text has; an empty
    // prefix matches any text.
    return text.size() >= prefix.size()
           && EqualsIgnoringAsciiCase(text.first(prefix.size()), prefix);
}

} // namespace www
