// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The address selection: a fixed dialog with an editable drop-down list of the machine's
// addresses. It has no behaviour of its own; SelectLocalAddress fills and reads it.
class TIPSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TIPSelect(QWidget *owner = nullptr);

    QFrame *Bevel1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbIP = nullptr;
    QPushButton *OKBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Shows the dialog modally, owned by owner, with the entries of list (pieces between
// "\r\n", in order, an empty piece an empty entry) and the first one preselected. Returns
// the text the field holds when the dialog closes, however it was closed.
QByteArray SelectLocalAddress(QWidget *owner, const QByteArray &list);
