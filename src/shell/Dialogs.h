// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "text/Failure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace www {

// The program's few modal boxes, one helper each. Every box runs its own event loop, so
// socket events are still handled (requests answered) while it waits for the user.

enum class Answer { Yes, No, Cancel };

// The confirmation question: title "Bestätigung", question icon, "&Ja" and "&Nein", plus
// "Abbrechen" when cancellable. Enter answers Yes, or enterAnswer where a question of our
// own lets Enter keep the pupil's work; Escape answers Cancel when offered and No
// otherwise; closing the box's window answers Cancel.
Answer ConfirmQuestion(QWidget *parent, const QString &text, bool cancellable,
                       Answer enterAnswer = Answer::Yes);

// The default error report: the application's title, an error icon, ErrorReportText of
// the message (the full stop), and one OK button.
void ShowErrorReport(QWidget *parent, const QString &message);

// A plain message with one OK button and the application's title (the connection error).
void ShowMessage(QWidget *parent, const QString &text);

// The program's title, on its message boxes and progress window. (Not set as Qt's
// application display name: the window system would append that to every caption.)
QString ApplicationTitle();

// Texts of the core separate lines with CR LF or a lone CR; Qt's labels only break at LF.
QString ShownLines(const QString &text);

// Runs a window handler; any exception that leaves it becomes the default error report
// (CaughtExceptionText), so no exception ever unwinds through Qt's event dispatch.
void RunHandler(QWidget *parent, const std::function<void()> &handler);

// Test seam, after KeePassXC's MessageBox::setNextAnswer: queued answers are taken by the
// next questions instead of showing a box, and while reports are captured the boxes are
// recorded instead of shown. Nothing is recorded until a test arms the seam (with any of
// the setters), and reset() disarms it again; production code never calls these.
class DialogSeam
{
public:
    static void setNextAnswer(Answer answer);
    static void setCaptureReports(bool capture);
    // Records the boxes shown from now on, without answering or hiding any.
    static void arm();
    static void reset();

    // Texts as they would have been shown (after ShownLines and the report's full stop),
    // since the seam was armed.
    static QStringList questions();
    static QStringList reports();
    static QStringList messages();

private:
    friend Answer ConfirmQuestion(QWidget *, const QString &, bool, Answer);
    friend void ShowErrorReport(QWidget *, const QString &);
    friend void ShowMessage(QWidget *, const QString &);
    static void record(QStringList &list, const QString &text);
    static bool s_armed;
    static QList<Answer> s_answers;
    static bool s_capture;
    static QStringList s_questions;
    static QStringList s_reports;
    static QStringList s_messages;
};

} // namespace www
