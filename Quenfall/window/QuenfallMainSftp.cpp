// The window's side of SFTP: the session for sftp:// servers and its questions (an
// unknown server key, the passphrase of a key file), asked through the modal seam.
#include "QuenfallMain.h"

#include "HostKeyDialog.h"
#include "QfApplication.h"
#include "QfModal.h"
#include "QfSessionRunner.h"

#include "IdAntiFreeze.h"
#include "IdFTP.h"
#include "IdSFTPSession.h"
#include "Tz_dialogs.h"

#include <QLineEdit>

std::unique_ptr<TIdSFTPSession> Tf_QuenfallMain::CreateSftpSession()
{
    auto session = std::make_unique<TIdSFTPSession>();
    session->Name = "IdSFTP1";
    // The same patience as the FTP connection.
    session->ConnectTimeout = IdFTP1->ConnectTimeout;
    session->ReadTimeout = IdFTP1->ReadTimeout;
    session->AntiFreeze = IdAntiFreeze1.get();
    session->OnUnknownHostKey = [this](const TIdSSHHostKey& key) { return AskHostKey(key); };
    session->OnPassphrase = [this](const std::string& keyFile, bool again, std::string& passphrase) {
        return AskPassphrase(keyFile, again, passphrase);
    };
    return session;
}

TIdHostKeyAnswer Tf_QuenfallMain::AskHostKey(const TIdSSHHostKey& key)
{
    const std::string once = key.Host + ":" + std::to_string(key.Port) + " " + key.Fingerprint;
    if (KeysAcceptedOnce.count(once))
        return TIdHostKeyAnswer::hkAcceptOnce;
    const QString server = QString::fromStdString(key.Host) + QLatin1Char(':') + QString::number(key.Port);
    Tf_HostKeyDialog dlg(this, server, QString::fromStdString(key.KeyType), QString::fromStdString(key.Fingerprint),
                         QString::fromStdString(key.KnownHostsFile));
    // Actions started while the question is up count as nested in the connect.
    Runner->Modal([&dlg] { return Qf_ExecModal(dlg); });
    switch (dlg.Chosen()) {
    case Tf_HostKeyDialog::Answer::AcceptAndRemember:
        return TIdHostKeyAnswer::hkAcceptAndRemember;
    case Tf_HostKeyDialog::Answer::AcceptOnce:
        KeysAcceptedOnce.insert(once);
        return TIdHostKeyAnswer::hkAcceptOnce;
    case Tf_HostKeyDialog::Answer::Cancel:
        break;
    }
    return TIdHostKeyAnswer::hkCancel;
}

bool Tf_QuenfallMain::AskPassphrase(const std::string& keyFile, bool again, std::string& passphrase)
{
    Tf_PassphraseDialog dlg(this, QString::fromStdString(keyFile), again);
    if (Runner->Modal([&dlg] { return Qf_ExecModal(dlg); }) != QDialog::Accepted)
        return false;
    passphrase = dlg.Passphrase().toStdString();
    dlg.edPassphrase->clear();
    return true;
}

void Tf_QuenfallMain::ShowOperationError()
{
    try {
        throw;
    } catch (const EIdSSHHostKeyChanged& e) {
        // Intended: OK only. The error box's "Abbrechen" would read as a way past the
        // warning; there is none until the old key is removed from known_hosts.
        TzMessageRequest req;
        req.parent = this;
        req.icon = QMessageBox::Warning;
        req.title = QStringLiteral("Server-Schlüssel geändert");
        req.text = QString::fromUtf8(e.what());
        req.buttons = QMessageBox::Ok;
        req.defaultButton = QMessageBox::Ok;
        Tz_MessageBox(req);
    } catch (...) {
        QfApplication::HandleCurrentException();
    }
}
