// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/AddressDialog.h"

#include "shell/FormParts.h"
#include "text/Cp1252.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace www {

AddressDialog::AddressDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("addressDialog"));
    setWindowTitle(QStringLiteral("Dialog")); // SelectLocalAddress names it
    setFixedSize(313, 142);
    setSizeGripEnabled(false);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(8, 8, 297, 89);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken); // the etched frame of a lowered bevel

    auto *prompt = new QLabel(QString::fromUtf8("Bitte lokale IP-Adresse ausw\u00e4hlen "), this);
    prompt->setObjectName(QStringLiteral("prompt"));
    prompt->setGeometry(32, 24, 245, 20);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 16));

    m_addressBox = new QComboBox(this);
    m_addressBox->setObjectName(QStringLiteral("addressBox"));
    m_addressBox->setEditable(true);
    // Typed text is the answer, not a new entry of the list.
    m_addressBox->setInsertPolicy(QComboBox::NoInsert);
    m_addressBox->setGeometry(72, 56, 145, 21);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(223, 108, 75, 25);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // OK first, then the field; OK has the focus when the dialog opens.
    setTabOrder(ok, m_addressBox);
    ok->setFocus();
}

void AddressDialog::keyPressEvent(QKeyEvent *event)
{
    // There is no Cancel button, so Escape does nothing (QDialog would close).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QByteArray SelectLocalAddress(QWidget *owner, const QByteArray &list)
{
    AddressDialog dialog(owner);
    QComboBox *box = dialog.addressBox();

    QByteArray work = list + "\r\n";
    while (!work.isEmpty()) {
        const qsizetype end = work.indexOf("\r\n");
        box->addItem(fromCp1252(work.left(end)));
        work.remove(0, end + 2);
    }

    dialog.setWindowTitle(QStringLiteral("WWW-Server"));
    box->setCurrentIndex(0);
    box->setEditText(box->itemText(0));

    // Centred on the screen, not on the owner, which is not shown yet.
    CentreOnScreen(&dialog);

    dialog.exec(); // the modal result does not matter: the close box keeps the text too
    return toCp1252(box->currentText());
}

} // namespace www
