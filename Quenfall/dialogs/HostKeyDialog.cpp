/*
 * Holds the two questions of an SSH login: whether to accept an unknown server key, and the
 * passphrase of an encrypted key file. Both dialogs only show the strings they are given and
 * collect an answer; they check no key and write no file. The host key dialog keeps its three-way
 * answer in m_answer, set by Choose before the dialog ends, while the passphrase dialog uses the
 * plain accept or reject result and leaves the text in its field.
 */
#include "HostKeyDialog.h"

#include "QfFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a button to the right end of row, owned by dialog. autoDefault is off so that a button
// doesn't become the default by getting the focus; callers pick the default themselves.
QPushButton* AddButton(QDialog* dialog, QHBoxLayout* row, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

Tf_HostKeyDialog::Tf_HostKeyDialog(QWidget* parent, const QString& server, const QString& keyType,
                                   const QString& fingerprint, const QString& knownHostsFile)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("f_HostKey"));
    setWindowTitle(QStringLiteral("Unbekannter Server-Schlüssel"));
    Qf_SetFontSize(this);
    auto* layout = new QVBoxLayout(this);
    lbText = new QLabel(this);
    lbText->setObjectName(QStringLiteral("lbText"));
    // Server name, key type and file path are shown as they are, never read as markup.
    lbText->setTextFormat(Qt::PlainText);
    lbText->setWordWrap(true);
    lbText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The four values go in with one arg() call, so a "%1" inside one of them is not replaced by
    // another.
    lbText->setText(QStringLiteral("Der Server %1 ist noch nicht bekannt. Ob er der ist, für den er sich ausgibt, "
                                   "zeigt nur sein Schlüssel:\n\nSchlüsseltyp: %2\nFingerabdruck (SHA-256): %3\n\n"
                                   "Vergleichen Sie den Fingerabdruck mit dem, den der Betreiber des Servers nennt. "
                                   "„Annehmen und merken“ trägt den Schlüssel in %4 ein; bei späteren Verbindungen "
                                   "wird nicht mehr gefragt.")
                        .arg(server, keyType, fingerprint, knownHostsFile));
    layout->addWidget(lbText);
    auto* row = new QHBoxLayout;
    bnRemember = AddButton(this, row, "bnRemember", QStringLiteral("Annehmen und merken"));
    bnOnce = AddButton(this, row, "bnOnce", QStringLiteral("Nur diesmal annehmen"));
    bnCancel = AddButton(this, row, "bnCancel", QStringLiteral("Abbrechen"));
    // Nothing is accepted by pressing Enter without reading.
    bnCancel->setDefault(true);
    layout->addLayout(row);
    connect(bnRemember, &QPushButton::clicked, this, [this] { Choose(Answer::AcceptAndRemember); });
    connect(bnOnce, &QPushButton::clicked, this, [this] { Choose(Answer::AcceptOnce); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { Choose(Answer::Cancel); });
    setMinimumWidth(520);
}

// Stores the answer before done() ends the dialog, so Chosen() is right when the caller goes on.
// Escape and the close box don't come through here; they leave m_answer at its initial Cancel.
void Tf_HostKeyDialog::Choose(Answer answer)
{
    m_answer = answer;
    // Both accepting answers give Accepted; only Chosen() tells whether the key is to be
    // remembered.
    done(answer == Answer::Cancel ? QDialog::Rejected : QDialog::Accepted);
}

Tf_PassphraseDialog::Tf_PassphraseDialog(QWidget* parent, const QString& keyFile, bool again) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_Passphrase"));
    setWindowTitle(QStringLiteral("Passphrase des Schlüssels"));
    Qf_SetFontSize(this);
    auto* layout = new QVBoxLayout(this);
    lbText = new QLabel(this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setTextFormat(Qt::PlainText);
    lbText->setWordWrap(true);
    QString text = QStringLiteral("Der Schlüssel %1 ist verschlüsselt. Geben Sie seine Passphrase ein:").arg(keyFile);
    // On a repeated question the sentence about the wrong passphrase goes in front, and the rest
    // of the text stays the same.
    if (again)
        text.prepend(QStringLiteral("Die Passphrase war falsch. "));
    lbText->setText(text);
    layout->addWidget(lbText);
    edPassphrase = new QLineEdit(this);
    edPassphrase->setObjectName(QStringLiteral("edPassphrase"));
    edPassphrase->setEchoMode(QLineEdit::Password);
    lbText->setBuddy(edPassphrase);
    layout->addWidget(edPassphrase);
    auto* row = new QHBoxLayout;
    row->addStretch();
    bnOk = AddButton(this, row, "bnOk", QStringLiteral("Ok"));
    // Makes Enter in the passphrase field press "Ok", unlike the host key dialog, where Enter
    // cancels.
    bnOk->setDefault(true);
    bnCancel = AddButton(this, row, "bnCancel", QStringLiteral("Abbrechen"));
    layout->addLayout(row);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
}

// Abbrechen doesn't clear the field, so the dialog's result, not an empty text, tells whether the
// user answered.
QString Tf_PassphraseDialog::Passphrase() const { return edPassphrase->text(); }
