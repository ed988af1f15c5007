// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QDialog>

class QComboBox;

namespace www {

// The choice of this machine's address: a fixed dialog with an editable drop-down list of
// the machine's addresses. It has no behaviour of its own; SelectLocalAddress fills and
// reads it.
class AddressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddressDialog(QWidget *owner = nullptr);

    // The drop-down list: pick an entry or type any text.
    QComboBox *addressBox() const { return m_addressBox; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QComboBox *m_addressBox = nullptr;
};

// Shows the dialog modally, owned by owner, with the entries of list (pieces between
// "\r\n", in order, an empty piece an empty entry) and the first one preselected. Returns
// the text the field holds when the dialog closes, however it was closed.
QByteArray SelectLocalAddress(QWidget *owner, const QByteArray &list);

} // namespace www
