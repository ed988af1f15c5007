// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace www {

// The texts that go over the wire between the class's clients and servers, and how they
// are put together. Every line of an answer ends with CR LF.
//
// A client sends a request message: "REQUEST:" and a target, without a line end. The
// server answers each request message with one frame:
//   page:      header, each line of the page + "\r\n", end marker
//   not found: header, "<" + path + " not found on this server>\r\n", end marker
//   error:     header, "Fehler in Anfrage\r\n", target + "\r\n", end marker
// where the header is "<received from " + address + " >\r\n\r\n" and the end marker is
// "\r\n<end>", with nothing after it. Nothing in a page is escaped.

// The three frames a server answers a request message with.
enum class AnswerKind {
    Page,     // the page's lines
    NotFound, // "<path not found on this server>"
    Error,    // "Fehler in Anfrage": no target
};

// What a client puts in front of the target.
inline constexpr char kRequestPrefix[] = "REQUEST:";
// The end of every frame.
inline constexpr char kFrameEnd[] = "\r\n<end>";
// Not constexpr: under -fsanitize=undefined GCC cannot fold the array's address.
inline const QByteArrayView kFrameEndView {kFrameEnd, sizeof kFrameEnd - 1};
// The header line of a frame begins and ends with these.
inline constexpr QByteArrayView kHeaderStart = "<received from ";
inline constexpr QByteArrayView kHeaderEnd = " >";
// The not-found line ends with this (before its CR LF).
inline constexpr QByteArrayView kNotFoundEnd = " not found on this server>";
// The error frame's first line, without and with its line end.
inline constexpr QByteArrayView kErrorText = "Fehler in Anfrage";
inline constexpr char kErrorLine[] = "Fehler in Anfrage\r\n";

// "REQUEST:" + target
QByteArray RequestMessage(const QByteArray &target);

// "<received from " + address + " >\r\n\r\n"
QByteArray FrameHeader(const QByteArray &address);

// "<" + mappedPath + " not found on this server>", without a line end: how the answer
// names a page the server does not have.
QByteArray NotFoundText(const QByteArray &mappedPath);
// The same followed by "\r\n": the line of the not-found frame.
QByteArray NotFoundLine(const QByteArray &mappedPath);

// The two frames that carry no page, whole.
QByteArray NotFoundFrame(const QByteArray &address, const QByteArray &mappedPath);
QByteArray ErrorFrame(const QByteArray &address, const QByteArray &target);

} // namespace www
