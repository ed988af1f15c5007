// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QString>

#include <exception>

// How a failure travels, in every part of the project:
//
// 1. A core function that can fail says so in its result (bool, or an enum such as
//    PageRead) and, on failure, sets *error to the user's text: German where the user
//    sees it, naming the path or port it is about, without a closing full stop. error
//    may be null. The core never shows a message and never throws on purpose.
// 2. A window handler that cannot go on throws UserError with that text.
// 3. Every place that catches (RunHandler and the application's notify in the windows,
//    the request service's handlers) turns what it caught into the user's text with
//    CaughtExceptionText(); a report shows it through ErrorReportText(), which adds the
//    full stop. Warnings that change nothing for the user go to the module's logging
//    category instead (lcSettings and the like).

namespace www {

// A failure whose text is meant for the user as it stands (the report adds the full stop).
class UserError : public std::exception
{
public:
    explicit UserError(QString text)
        : m_text(std::move(text))
    {
    }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "www::UserError"; }

private:
    QString m_text;
};

// The user's text for the exception being handled; call it only inside a catch block.
// UserError gives its text, std::bad_alloc "Zu wenig Arbeitsspeicher", another
// std::exception its what(), anything else "Unbekannter Fehler".
QString CaughtExceptionText();

// The text of the default error report: message with "." appended when its last
// character sorts after '.'.
QString ErrorReportText(const QString &message);

} // namespace www
