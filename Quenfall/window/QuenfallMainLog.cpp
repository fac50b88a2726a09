// The connection log: the engine's status texts, the opening and closing notes, and
// every command sent and reply line received, with passwords shown as "****".
#include "QuenfallMain.h"

#include "ConnectionLog.h"
#include "QuenfallOptions.h"
#include "TzAlignPanel.h"
#include "TzListBox.h"
#include "TzStatusBar.h"

#include "IdFTP.h"
#include "IdLogEvent.h"

#include <QAction>

namespace {

const char* const kConnected = "Verbindung wurde hergestellt.";
const char* const kDisconnected = "Verbindung wurde getrennt.";

// The intercept masks PASS, ACCT and XAUT already; a proxy password may also travel
// inside other commands of a proxy login, so it is hidden wherever it appears.
std::string HideSecret(std::string line, const std::string& secret)
{
    if (secret.empty())
        return line;
    for (size_t pos = line.find(secret); pos != std::string::npos; pos = line.find(secret, pos + 4))
        line.replace(pos, secret.size(), "****");
    return line;
}

} // namespace

void Tf_QuenfallMain::IdFTP1Status(TIdComponent*, TIdStatus, const std::string& text)
{
    Log->AddLogLine(QString::fromStdString(text), true);
}

void Tf_QuenfallMain::IdFTP1Connected(TIdComponent*)
{
    Log->AddLogLine(QString::fromUtf8(kConnected), false);
    if (!mnu_ConInfo->isChecked())
        sb->SetPanelText(4, QString::fromUtf8(kConnected));
}

void Tf_QuenfallMain::IdFTP1Disconnected(TIdComponent*)
{
    Log->AddLogLine(QString::fromUtf8(kDisconnected), false);
    if (!mnu_ConInfo->isChecked())
        sb->SetPanelText(4, QString::fromUtf8(kDisconnected));
}

void Tf_QuenfallMain::IdLogEvent1Sent(const std::string& line)
{
    std::string shown = TIdLogEvent::MaskSecrets(line);
    shown = HideSecret(shown, ProxyPassword);
    if (IdFTP1)
        shown = HideSecret(shown, IdFTP1->ProxySettings.Password);
    Log->AddLogLine(QStringLiteral("Befehl: ") + QString::fromStdString(shown), true);
}

void Tf_QuenfallMain::IdLogEvent1Received(const std::string& line)
{
    Log->AddLogLine(QStringLiteral("Antwort: ") + QString::fromStdString(line), true);
}

void Tf_QuenfallMain::mnu_ConInfoClick()
{
    mnu_ConInfo->setChecked(!mnu_ConInfo->isChecked());
    Panel7->setVisible(mnu_ConInfo->isChecked());
    static_cast<TzAlignPanel*>(centralWidget())->Realign();
    FormResize();
}
