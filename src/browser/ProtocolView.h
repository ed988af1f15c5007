// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "client/PageRequest.h"

#include <QByteArray>
#include <QString>
#include <QTextEdit>

namespace www {

// What the protocol view shows of one visit.
struct ProtocolRecord
{
    QString lookup;        // "zoo.de → 10.0.0.8 (www.ini)" and the like
    qint64 lookupUs = -1;  // time the name lookup took
    bool connects = false; // false: the lookup ended the visit
    QString host;
    quint16 port = 0;
    const PageRequest *request = nullptr;
};

// "Protokoll": the bytes sent and received for the current page, line ends and control
// bytes made visible, with the moments of name lookup, connection, first byte and end.
// Very long answers are shown by their beginning and their end.
class ProtocolView : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr qsizetype HeadBytes = 24 * 1024;
    static constexpr qsizetype TailBytes = 1024;

    explicit ProtocolView(QWidget *parent = nullptr);

    void showRecord(const ProtocolRecord &record);

    // The bytes as HTML: CR and LF as small marks (a line break after LF), other control
    // bytes by name, the rest Windows-1252 decoded and escaped.
    static QString bytesHtml(QByteArrayView bytes);
    // Microseconds as milliseconds with a decimal comma ("0,4 ms", "1.234 ms").
    static QString milliseconds(qint64 us);
};

} // namespace www
