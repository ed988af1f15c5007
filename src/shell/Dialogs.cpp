// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/Dialogs.h"

#include "text/Failure.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace www {

// Recording stays off until a test arms the seam through setNextAnswer, setCaptureReports or
// arm(). While it is off, record() drops every text, so production runs never collect texts.
bool DialogSeam::s_armed = false;
QList<Answer> DialogSeam::s_answers;
bool DialogSeam::s_capture = false;
QStringList DialogSeam::s_questions;
QStringList DialogSeam::s_reports;
QStringList DialogSeam::s_messages;

// Queued answers are used first in, first out. For example, queuing Yes and then No answers the
// next question Yes and the one after it No.
void DialogSeam::setNextAnswer(Answer answer)
{
    s_armed = true;
    s_answers.append(answer);
}
// Capturing only suppresses the boxes of ShowErrorReport and ShowMessage. ConfirmQuestion still
// shows its box unless an answer is queued.
void DialogSeam::setCaptureReports(bool capture)
{
    s_armed = true;
    s_capture = capture;
}
void DialogSeam::arm()
{
    s_armed = true;
}
QStringList DialogSeam::questions()
{
    return s_questions;
}
QStringList DialogSeam::reports()
{
    return s_reports;
}
QStringList DialogSeam::messages()
{
    return s_messages;
}

// Disarms the seam and empties the queue and all three lists, so recordings from one test do not
// carry over to the next.
void DialogSeam::reset()
{
    s_armed = false;
    s_answers.clear();
    s_capture = false;
    s_questions.clear();
    s_reports.clear();
    s_messages.clear();
}

void DialogSeam::record(QStringList &list, const QString &text)
{
    if (s_armed)
        list.append(text);
}

namespace {

// QMessageBox treats closing its window like its escape button; the question must tell
// the two apart, because closing counts as Cancel even where Escape means "&Nein".
class QuestionBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    bool closedByWindow = false;

protected:
    // The flag is set before done(), so that ConfirmQuestion can see a window close. A window
    // close and the escape button both end as Rejected.
    void closeEvent(QCloseEvent *event) override
    {
        closedByWindow = true;
        event->accept();
        done(QDialog::Rejected);
    }
};

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("WWW-Server");
}

QString ShownLines(const QString &text)
{
    QString shown = text;
    // CR LF must be replaced before a lone CR. Otherwise "a\r\nb" would become "a\n\nb" instead of
    // "a\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

Answer ConfirmQuestion(QWidget *parent, const QString &text, bool cancellable, Answer enterAnswer)
{
    const QString shown = ShownLines(text);
    DialogSeam::record(DialogSeam::s_questions, shown);
    // The question is recorded before the queued answer is taken. A test therefore sees the text
    // even when no box is shown.
    if (!DialogSeam::s_answers.isEmpty())
        return DialogSeam::s_answers.takeFirst();

    // The box can outlive its parent: a nested event loop may run the close of the main
    // window while the question waits.
    QPointer<QuestionBox> box = new QuestionBox(parent);
    box->setObjectName(QStringLiteral("ConfirmQuestion"));
    box->setWindowTitle(QStringLiteral("Bestätigung"));
    box->setIcon(QMessageBox::Question);
    box->setText(shown);
    box->setTextFormat(Qt::PlainText);
    QPushButton *yes = box->addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    QPushButton *cancel = nullptr;
    if (cancellable)
        cancel = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("Ja"));
    no->setObjectName(QStringLiteral("Nein"));
    if (cancel)
        cancel->setObjectName(QStringLiteral("Abbrechen"));
    // If Cancel is asked for but no cancel button exists, Enter falls back to Yes.
    box->setDefaultButton(enterAnswer == Answer::No                 ? no
                          : enterAnswer == Answer::Cancel && cancel ? cancel
                                                                    : yes);
    box->setEscapeButton(cancel ? cancel : no);
    box->exec();
    // The QPointer becomes null if the box was deleted together with its parent during exec().
    // That case counts as Cancel.
    if (!box)
        return Answer::Cancel;
    Answer answer = Answer::Cancel;
    // A window close gives Cancel whatever clickedButton() reports. Any other way out without
    // clicking Ja or Nein also stays Cancel.
    if (!box->closedByWindow) {
        if (box->clickedButton() == yes)
            answer = Answer::Yes;
        else if (box->clickedButton() == no)
            answer = Answer::No;
    }
    // The box is deleted here rather than left to its parent, so one box does not pile up per
    // question.
    delete box.data();
    return answer;
}

namespace {

// A box with one OK button and the application's title, shown modally. It can outlive
// its parent when a nested event loop closes the main window meanwhile.
void showOkBox(QWidget *parent, QMessageBox::Icon icon, const char *name, const QString &shown)
{
    QPointer<QMessageBox> box =
        new QMessageBox(icon, ApplicationTitle(), shown, QMessageBox::Ok, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTextFormat(Qt::PlainText);
    box->exec();
    // If the parent deleted the box during exec(), the QPointer is null, and deleting a null
    // pointer does nothing.
    delete box.data();
}

} // namespace

void ShowErrorReport(QWidget *parent, const QString &message)
{
    // The report is recorded before the capture check. An armed seam that is not capturing
    // therefore both records and shows it.
    const QString shown = ShownLines(ErrorReportText(message));
    DialogSeam::record(DialogSeam::s_reports, shown);
    if (!DialogSeam::s_capture)
        showOkBox(parent, QMessageBox::Critical, "ErrorReport", shown);
}

void ShowMessage(QWidget *parent, const QString &text)
{
    const QString shown = ShownLines(text);
    DialogSeam::record(DialogSeam::s_messages, shown);
    if (!DialogSeam::s_capture)
        showOkBox(parent, QMessageBox::NoIcon, "Message", shown);
}

void RunHandler(QWidget *parent, const std::function<void()> &handler)
{
    // catch (...) also takes exceptions not derived from std::exception. CaughtExceptionText
    // produces their text inside the handler.
    try {
        handler();
    } catch (...) {
        ShowErrorReport(parent, CaughtExceptionText());
    }
}

} // namespace www
