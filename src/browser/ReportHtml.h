// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "client/VisitReport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace www {

// The rich text the browser shows for a report's text. Every link is "#t<n>", where n is
// its index in *targets, to which its target is appended.
QString ReportHtml(const ReportText &text, QList<QByteArray> *targets);

// A message: its heading and its text.
QString MessageHtml(const VisitReport &report, QList<QByteArray> *targets);

// The notice above a page: the title in bold, then the text.
QString NoticeHtml(const VisitReport &report, QList<QByteArray> *targets);

} // namespace www
