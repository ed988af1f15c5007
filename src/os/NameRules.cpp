// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/NameRules.h"

namespace www::os {

namespace {

char upper(char c)
{
    // ASCII only: bytes outside a-z, Cp1252 letters above 127 too, stay as they are.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsUpper(QByteArrayView name, const char *word)
{
    qsizetype i = 0;
    // True only for exactly the letters of word in any case: "nul" matches "NUL", while "NULL" and
    // "NU" do not.
    for (; word[i]; ++i) {
        if (i >= name.size() || upper(name[i]) != word[i])
            return false;
    }
    return i == name.size();
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9: the part before the first dot, without the blanks
// Windows ignores after it, names the device in every folder.
bool isDeviceName(QByteArrayView name)
{
    qsizetype end = name.indexOf('.');
    if (end < 0)
        end = name.size();
    // For "con .txt" the stem before the dot is "con ", which loses its blank and names the device
    // CON.
    while (end > 0 && name[end - 1] == ' ')
        --end;
    const QByteArrayView stem = name.first(end);
    for (const char *device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equalsUpper(stem, device))
            return true;
    }
    // COM and LPT only with one digit 1-9, so "COM0" and "COM10" pass as plain names.
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
        return equalsUpper(stem.first(3), "COM") || equalsUpper(stem.first(3), "LPT");
    return false;
}

} // namespace

bool IsPlainPosixName(QByteArrayView name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\0');
}

bool IsPlainWindowsName(QByteArrayView name)
{
    if (!IsPlainPosixName(name))
        return false;
    for (const char c : name) {
        // The cast keeps bytes above 127 from being negative, so they are allowed and only 0-31
        // are refused.
        if (static_cast<unsigned char>(c) < 32)
            return false;
        switch (c) {
        case '\\':
        case ':':
        case '<':
        case '>':
        case '"':
        case '|':
        case '?':
        case '*':
            return false;
        default:
            break;
        }
    }
    // The POSIX rule above ensures at least one byte for back().
    const char last = name.back();
    return last != '.' && last != ' ' && !isDeviceName(name);
}

} // namespace www::os
