// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>

namespace www {

// The two questions of the page synchronisation, as Windows-1252 bytes. Their lines are
// separated by a lone CR (no LF) and no line ends the text; a window that shows them
// turns each CR into a line break after fromCp1252().
//
// Beware when editing: a hex escape eats every hex digit that follows, so "\xfc" before
// "bernommen" must end its literal.

// Three lines of the head, 97 bytes in all (the first two are 36 characters long):
//   "    Sollen die Webseiten aus dem    " CR
//   "    Konfigurationsverzeichnis       " CR
//   "    für den WWW-Server "
inline QByteArray ImportQuestionHead()
{
    return QByteArrayLiteral("    Sollen die Webseiten aus dem    \r"
                             "    Konfigurationsverzeichnis       \r"
                             "    f\xfc"
                             "r den WWW-Server ");
}

// Twelve blanks and a CR (13 bytes).
inline QByteArray ImportQuestionAfterAddress()
{
    return QByteArrayLiteral("            \r");
}

// "    übernommen werden ?             " (36 bytes, no line break at the end).
inline QByteArray ImportQuestionTail()
{
    return QByteArrayLiteral("    \xfc"
                             "bernommen werden ?             ");
}

// The import question offered at start: head, the machine's address unchanged, the
// blanks and CR, the tail.
inline QByteArray ImportQuestion(const QByteArray &localAddress)
{
    return ImportQuestionHead() + localAddress + ImportQuestionAfterAddress()
           + ImportQuestionTail();
}

// "Sollen die Änderungen ins\rKonfigurationsverzeichnis \rkopiert werden ?" (69 bytes).
inline QByteArray CloseQuestion()
{
    return QByteArrayLiteral("Sollen die \xc4"
                             "nderungen ins\r"
                             "Konfigurationsverzeichnis \r"
                             "kopiert werden ?");
}

} // namespace www
