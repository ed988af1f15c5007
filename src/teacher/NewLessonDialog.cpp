// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/NewLessonDialog.h"

#include "text/Cp1252.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace www {

namespace {

// Column indices of the keep list, left to right; ColumnCount comes last and so equals the number
// of columns, which is why the header labels further down must follow this order.
enum Column { AddressColumn, ProgramColumn, NameColumn, SeatColumn, ColumnCount };

// NotHeard breaks out of the switch to the return after it, which also catches any value the
// switch does not name, so every kind gets a text.
QString programText(MachineKind kind)
{
    switch (kind) {
    case MachineKind::Headless:
        return QStringLiteral("www-serverd, ohne Fenster");
    case MachineKind::Desktop:
        return QStringLiteral("Schülerprogramm");
    case MachineKind::NotHeard:
        break;
    }
    return QStringLiteral("nicht gehört");
}

// A value to keep or not: ticked as proposed; a value that is not there has nothing to tick.
void setKeepCell(QTreeWidgetItem *item, int column, const QByteArray &value, bool keep)
{
    // An empty name or seat gets a grey "(keiner)" and no check state, so Qt draws no box in that
    // cell and there is nothing to tick.
    if (value.isEmpty()) {
        item->setText(column, QStringLiteral("(keiner)"));
        item->setForeground(column, QColor(0x6E, 0x6E, 0x6E));
        return;
    }
    item->setText(column, fromCp1252(value));
    // Setting a check state is what makes the box appear; with ItemIsUserCheckable on the row the
    // teacher can then toggle it.
    item->setCheckState(column, keep ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// The machines are copied so that keep() can pair row i with machine i; the rows below are added
// in the same order.
NewLessonDialog::NewLessonDialog(const QString &question, const QList<Machine> &machines,
                                 QWidget *parent)
    : QDialog(parent)
    , m_machines(machines)
{
    setObjectName(QStringLiteral("newLessonDialog"));
    setWindowTitle(QStringLiteral("Bestätigung"));
    setModal(true);

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("questionText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    top->addWidget(icon);
    top->addWidget(text, 1);
    column->addLayout(top);

    auto *hint = new QLabel(
        QStringLiteral("In www.ini bleibt für die nächste Stunde, was angekreuzt ist: die Plätze "
                       "(der Raum bleibt derselbe) und die Namen der Server ohne Fenster. Die "
                       "Namen der Schüler werden frei für die nächsten."),
        this);
    hint->setObjectName(QStringLiteral("keepHint"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("keepList"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QStringLiteral("Rechner"), QStringLiteral("Programm"),
                             QStringLiteral("Name behalten"), QStringLiteral("Platz behalten")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    for (const Machine &machine : machines) {
        // The proposal only sets the ticks the dialog opens with; keep() reads the boxes as the
        // teacher left them.
        const LessonKeep proposed = DefaultLessonKeep(machine.address, machine.kind);
        auto *item = new QTreeWidgetItem(m_list);
        // Without ItemIsSelectable a row cannot be selected, but the boxes in its cells can still
        // be toggled.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setText(AddressColumn, fromCp1252(machine.address));
        item->setText(ProgramColumn, programText(machine.kind));
        setKeepCell(item, NameColumn, machine.name, proposed.keepName);
        setKeepCell(item, SeatColumn, machine.seat, proposed.keepSeat);
    }
    m_list->setVisible(!machines.isEmpty());
    hint->setVisible(!machines.isEmpty());
    column->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *yes = new QPushButton(QStringLiteral("&Ja"), this);
    yes->setObjectName(QStringLiteral("Ja"));
    auto *no = new QPushButton(QStringLiteral("&Nein"), this);
    no->setObjectName(QStringLiteral("Nein"));
    // Ja is the default button and Nein is not auto-default, so Nein never becomes the default on
    // focus and Enter accepts even when Nein has the focus; Escape rejects as in any QDialog.
    yes->setDefault(true);
    yes->setAutoDefault(true);
    no->setAutoDefault(false);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    column->addLayout(buttons);

    // Room for the list as it is, within reason.
    const int rows = int(std::min<qsizetype>(machines.size(), 12));
    // At least 620 pixels wide, and taller than the hint by one and a half text lines for each of
    // at most 12 rows. For example, 5 machines with a 14-pixel line add 5 * 14 * 3 / 2 = 105
    // pixels; 30 machines add only 12 rows' worth, and the list scrolls.
    resize(std::max(620, sizeHint().width()),
           sizeHint().height() + rows * m_list->fontMetrics().height() * 3 / 2);
    yes->setFocus();
}

QList<LessonKeep> NewLessonDialog::keep() const
{
    QList<LessonKeep> keep;
    // The loop stops at the shorter of the rows and the machines; as the constructor builds them,
    // both counts are equal.
    for (int i = 0; i < m_list->topLevelItemCount() && i < m_machines.size(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        const Machine &machine = m_machines[i];
        // A value is kept only when it exists and its box is ticked. An empty name or seat has no
        // check state, so the emptiness test alone decides it.
        keep.append({machine.address,
                     !machine.name.isEmpty() && item->checkState(NameColumn) == Qt::Checked,
                     !machine.seat.isEmpty() && item->checkState(SeatColumn) == Qt::Checked});
    }
    return keep;
}

} // namespace www
