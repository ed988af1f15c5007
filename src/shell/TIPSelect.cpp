// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/TIPSelect.h"

#include "shell/FormParts.h"
#include "text/Cp1252.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TIPSelect::TIPSelect(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("IPSelect"));
    setWindowTitle(QStringLiteral("Dialog")); // SelectLocalAddress names it
    setFixedSize(313, 142);
    setSizeGripEnabled(false);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 8, 297, 89);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken); // the etched frame of a lowered bevel

    Label1 = new QLabel(QString::fromUtf8("Bitte lokale IP-Adresse ausw\u00e4hlen "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(32, 24, 245, 20);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(www::DesignFont(QStringLiteral("MS Sans Serif"), 16));

    cbIP = new QComboBox(this);
    cbIP->setObjectName(QStringLiteral("cbIP"));
    cbIP->setEditable(true);
    // Typed text is the answer, not a new entry of the list.
    cbIP->setInsertPolicy(QComboBox::NoInsert);
    cbIP->setGeometry(72, 56, 145, 21);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(223, 108, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    // OK first, then the field; OK has the focus when the dialog opens.
    setTabOrder(OKBtn, cbIP);
    OKBtn->setFocus();
}

void TIPSelect::keyPressEvent(QKeyEvent *event)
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
    TIPSelect dialog(owner);

    QByteArray work = list + "\r\n";
    while (!work.isEmpty()) {
        const qsizetype end = work.indexOf("\r\n");
        dialog.cbIP->addItem(www::fromCp1252(work.left(end)));
        work.remove(0, end + 2);
    }

    dialog.setWindowTitle(QStringLiteral("WWW-Server"));
    dialog.cbIP->setCurrentIndex(0);
    dialog.cbIP->setEditText(dialog.cbIP->itemText(0));

    // Centred on the screen, not on the owner, which is not shown yet.
    www::CentreOnScreen(&dialog);

    dialog.exec(); // the modal result does not matter: the close box keeps the text too
    return www::toCp1252(dialog.cbIP->currentText());
}
