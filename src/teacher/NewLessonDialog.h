// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/LessonArchive.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTreeWidget;

namespace www {

// "Neue Stunde"'s question, with the machines of www.ini below it and what the next lesson
// keeps of each: its name and its seat, ticked as DefaultLessonKeep proposes for what the
// machine announced; the teacher ticks otherwise where the rule does not fit. Like the
// servers' questions: title "Bestätigung", "&Ja" (Enter) and "&Nein" (Escape and closing).
class NewLessonDialog : public QDialog
{
    Q_OBJECT

public:
    struct Machine
    {
        QByteArray address; // the section's name
        QByteArray name;    // its "Domain", may be empty
        QByteArray seat;    // its "Platz", may be empty
        MachineKind kind = MachineKind::NotHeard;
    };

    NewLessonDialog(const QString &question, const QList<Machine> &machines,
                    QWidget *parent = nullptr);

    // What is ticked now, one entry per machine, in the order given.
    QList<LessonKeep> keep() const;

private:
    QList<Machine> m_machines;
    QTreeWidget *m_list = nullptr;
};

} // namespace www
