/*
 * Builds the dial-up or LAN question from fixed positions and hands it to FormCreate for fonts and
 * button order. The chosen access is not stored here: it stays in the two public radio buttons, to
 * be read after the dialog has closed. Only a ticked "do not show again" is written, and only when
 * the dialog ends with Ok.
 */
#include "InternetQuestion.h"
#include "QfWidgets.h"

#include "QfFonts.h"
#include "QfOptionValues.h"
#include "Tz_ini.h"
#include "Tz_winpos.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

Tf_InternetQuestion::Tf_InternetQuestion(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_InternetQuestion"));
    setWindowTitle(QStringLiteral("Internetzugang"));
    setFixedSize(500, 330);

    rbDFUE =
        MakeControl<QRadioButton>(this, QStringLiteral("rbDFUE"),
                                  QStringLiteral("Internetverbindung über DFÜ-Zugang herstellen"), {12, 12, 480, 24});
    // Dial-up is the preset answer, so Ok without a further click leaves rbDFUE checked.
    rbDFUE->setChecked(true);
    MakeText(this,
             QStringLiteral("Wählen Sie diese Option, wenn Ihr Internetzugang über eine Einwählverbindung hergestellt "
                            "werden soll."),
             34, 38, 450, 40);
    rbLAN = MakeControl<QRadioButton>(this, QStringLiteral("rbLAN"),
                                      QStringLiteral("Internetverbindung über LAN, PROXY oder sonstige herstellen"),
                                      {12, 84, 480, 24});
    MakeText(this,
             QStringLiteral("Wählen Sie diese Option, wenn Ihr Internetzugang über LAN und eine "
                            "Internetverbindungsfreigabe erfolgen oder über eine andere Zugangsart stattfinden soll "
                            "(evtl. auch bei DSL erforderlich).\nIn diesem Fall muss die Internetverbindung schon "
                            "hergestellt sein !"),
             34, 110, 450, 90);
    cbInternetQuestion = new QCheckBox(QStringLiteral("Diesen Dialog nicht mehr anzeigen"), this);
    cbInternetQuestion->setObjectName(QStringLiteral("cbInternetQuestion"));
    cbInternetQuestion->setGeometry(12, 206, 480, 24);
    MakeText(this,
             QStringLiteral("Wenn Sie diesen Dialog nicht mehr anzeigen lassen, können Sie Änderungen der Zugangsart "
                            "über das Menü \"Extras\", Optionen, Register \"Internet\" vornehmen."),
             34, 232, 450, 48);

    bnOk = new QPushButton(QStringLiteral("Ok"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setGeometry(12, 290, 85, 28);
    bnOk->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setGeometry(103, 290, 85, 28);

    for (QRadioButton* rb : {rbDFUE, rbLAN}) {
        QFont f = rb->font();
        f.setBold(true);
        rb->setFont(f);
    }
    connect(bnOk, &QPushButton::clicked, this, &Tf_InternetQuestion::bnOkClick);
    // Cancel bypasses bnOkClick, so a ticked box has no effect then.
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come last, because FormCreate uses the radio and push button pointers set above.
    FormCreate();
}

void Tf_InternetQuestion::FormCreate()
{
    Qf_SetFontSize(this);
    // The font pass resets the face; the two choices stay bold.
    for (QRadioButton* rb : {rbDFUE, rbLAN}) {
        QFont f = rb->font();
        f.setBold(true);
        rb->setFont(f);
    }
    // Mirrors the buttons about the dialog's middle: at a width of 500, Ok moves from 12 to 500 -
    // 12 - 85 = 403 and Abbrechen from 103 to 312, so Ok ends up rightmost.
    for (QPushButton* b : {bnOk, bnCancel})
        b->move(width() - b->x() - b->width(), b->y());
}

void Tf_InternetQuestion::bnOkClick()
{
    if (cbInternetQuestion->isChecked()) {
        // The tick is stored inverted: ticked means false. An unticked box writes nothing. The
        // options dialog edits the same key, so the question can be switched on again there.
        SaveIniBool("Optionen", "InternetQuestion", false);
        InternetQuestion = false;
    }
    accept();
}

void Tf_InternetQuestion::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without a primary screen the position is left alone.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
