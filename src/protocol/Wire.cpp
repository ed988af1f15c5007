// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "protocol/Wire.h"

namespace www {

namespace {

constexpr qsizetype length(const char *text)
{
    // char_traits::length is constexpr and counts up to the NUL, so kRequestPrefix gives 8.
    return qsizetype(std::char_traits<char>::length(text));
}

} // namespace

QByteArray RequestMessage(const QByteArray &target)
{
    QByteArray message;
    // The size is reserved up front, so the two appends fill one allocation.
    message.reserve(length(kRequestPrefix) + target.size());
    message.append(kRequestPrefix).append(target);
    return message;
}

QByteArray FrameHeader(const QByteArray &address)
{
    QByteArray header;
    // The extra 4 bytes are the two CR LF pairs that end the header and its empty line.
    header.reserve(kHeaderStart.size() + address.size() + kHeaderEnd.size() + 4);
    header.append(kHeaderStart).append(address).append(kHeaderEnd).append("\r\n\r\n");
    return header;
}

QByteArray NotFoundText(const QByteArray &mappedPath)
{
    QByteArray text;
    // The extra 3 bytes are the '<' and the CR LF that NotFoundLine adds.
    text.reserve(mappedPath.size() + kNotFoundEnd.size() + 3);
    text.append('<').append(mappedPath).append(kNotFoundEnd);
    return text;
}

QByteArray NotFoundLine(const QByteArray &mappedPath)
{
    return NotFoundText(mappedPath).append("\r\n");
}

QByteArray NotFoundFrame(const QByteArray &address, const QByteArray &mappedPath)
{
    return FrameHeader(address).append(NotFoundLine(mappedPath)).append(kFrameEnd);
}

QByteArray ErrorFrame(const QByteArray &address, const QByteArray &target)
{
    // An empty target gives the two lines "Fehler in Anfrage" and "", the only error form
    // ParseResponseFrame recognises.
    return FrameHeader(address).append(kErrorLine).append(target).append("\r\n").append(kFrameEnd);
}

} // namespace www
