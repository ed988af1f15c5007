// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QString>

#include <exception>

namespace www {

// A failure that ends a window handler and reaches the user as the default error report
// (see RunHandler). The text is shown as it is, plus the report's full stop.
class ShellError : public std::exception
{
public:
    explicit ShellError(QString text)
        : m_text(std::move(text))
    {
    }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "www::ShellError"; }

private:
    QString m_text;
};

} // namespace www
