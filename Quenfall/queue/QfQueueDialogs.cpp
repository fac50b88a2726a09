/*
 * Builds the queue's two questions as plain widget dialogs that decide nothing themselves. Each
 * constructor lays out its controls and wires the buttons to an end of the dialog. The question
 * about existing files answers through its result code and a check box, the password question
 * through accept or reject and the text left in its edit field. The caller therefore has to read
 * check box and field before it lets the dialog object go.
 */
#include "QfQueueDialogs.h"

#include "QfFonts.h"
#include "QfPassword.h"
#include "QfWidgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tf_QueueExisting::Tf_QueueExisting(const QString& name, bool download, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_QueueExisting"));
    setWindowTitle(QStringLiteral("Datei existiert bereits"));
    auto* layout = new QVBoxLayout(this);
    // The parentheses make arg() fill the name into whichever sentence was chosen; without them it
    // would bind to the server sentence alone. The general question is appended afterwards and
    // holds no place marker.
    auto* text = new QLabel(
        (download ? QStringLiteral("„%1“ existiert bereits auf Ihrem Computer.")
                  : QStringLiteral("„%1“ existiert bereits auf dem Server."))
                .arg(name) +
            QStringLiteral(" Was soll mit Dateien geschehen, die am Ziel schon vorhanden sind?\n\n"
                           "„Überschreiben“ lädt sie neu, „Fortsetzen“ führt eine unterbrochene Übertragung fort, "
                           "„Überspringen“ lässt sie, wie sie sind."),
        this);
    text->setObjectName(QStringLiteral("lbQuestion"));
    text->setWordWrap(true);
    layout->addWidget(text);
    cbRepeat = MakeControl<QCheckBox>(this, QStringLiteral("cbRepeat"), QStringLiteral("&Für alle wiederholen"));
    cbRepeat->setToolTip(QStringLiteral("Die Antwort gilt für alle weiteren Übertragungen der Warteschlange, "
                                        "ohne erneut zu fragen."));
    // The result code says nothing about this box; whoever shows the dialog has to look at
    // cbRepeat as well.
    layout->addWidget(cbRepeat);
    auto* buttons = new QHBoxLayout;
    bnOverwrite = MakeControl<QPushButton>(this, QStringLiteral("bnOverwrite"), QStringLiteral("Ü&berschreiben"));
    bnResume = MakeControl<QPushButton>(this, QStringLiteral("bnResume"), QStringLiteral("&Fortsetzen"));
    bnSkip = MakeControl<QPushButton>(this, QStringLiteral("bnSkip"), QStringLiteral("Übers&pringen"));
    bnCancel = MakeControl<QPushButton>(this, QStringLiteral("bnCancel"), QStringLiteral("Abbrechen"));
    for (QPushButton* b : {bnOverwrite, bnResume, bnSkip, bnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    bnResume->setDefault(true); // the answer that loses nothing
    // The three answers end with codes of their own, 10, 11 and 12, so they can't be mixed up with
    // QDialog's Rejected (0) and Accepted (1).
    connect(bnOverwrite, &QPushButton::clicked, this, [this] { done(Overwrite); });
    connect(bnResume, &QPushButton::clicked, this, [this] { done(Resume); });
    connect(bnSkip, &QPushButton::clicked, this, [this] { done(Skip); });
    // Same result as Escape or the close box, so the caller has one case for "no answer".
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Qf_SetFontSize(this);
    setMinimumWidth(460);
}

Tf_QueuePassword::Tf_QueuePassword(const QString& account, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_QueuePassword"));
    setWindowTitle(QStringLiteral("Warteschlange fortsetzen"));
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("Die gespeicherte Warteschlange braucht das Passwort für %1:").arg(account), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setAccessibleName(QStringLiteral("Passwort"));
    Qf_MakeStarPassword(edPassword);
    // The label is created before the field, so the link between them can be set no earlier than
    // here.
    text->setBuddy(edPassword);
    layout->addWidget(edPassword);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both captions are set by hand, so they don't depend on a loaded Qt translation.
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    Qf_SetFontSize(this);
    setMinimumWidth(360);
}
