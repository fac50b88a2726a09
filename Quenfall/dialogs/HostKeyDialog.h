// The questions of an SSH login: a server key that known_hosts does not hold yet, and
// the passphrase of an encrypted key file. Both are shown through the modal seam.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tf_HostKeyDialog : public QDialog {
public:
    enum class Answer { AcceptAndRemember, AcceptOnce, Cancel };

    // server is "host:port", keyType "ssh-ed25519", fingerprint "SHA256:...".
    Tf_HostKeyDialog(QWidget* parent, const QString& server, const QString& keyType, const QString& fingerprint,
                     const QString& knownHostsFile);
    // Cancel unless the user pressed one of the accepting buttons.
    Answer Chosen() const { return m_answer; }

    QLabel* lbText = nullptr;
    QPushButton* bnRemember = nullptr;
    QPushButton* bnOnce = nullptr;
    QPushButton* bnCancel = nullptr;

private:
    void Choose(Answer answer);
    Answer m_answer = Answer::Cancel;
};

class Tf_PassphraseDialog : public QDialog {
public:
    // again: the passphrase given before did not open the key.
    Tf_PassphraseDialog(QWidget* parent, const QString& keyFile, bool again);
    QString Passphrase() const;

    QLabel* lbText = nullptr;
    QLineEdit* edPassphrase = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;
};
