// FTP over TLS in the window: the question about a certificate that failed its check
// (answered "always" it is stored with the server), the lock in the status bar while
// logged in over TLS (or "unverschlüsselt" where "TLS wenn verfügbar" fell back to
// plain), and the notes on what a connect negotiated.
#include "QuenfallMain.h"

#include "CertificateQuestion.h"
#include "ConnectionLog.h"
#include "QfModal.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "TzStatusBar.h"
#include "Tz_dialogs.h"

#include "IdTls.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// A small padlock and the word beside it, drawn so that it needs no icon theme.
QPixmap LockPixmap(const QFont& font, const QString& word)
{
    const QFontMetrics fm(font);
    const int h = std::max(10, fm.height());
    const int w = h * 3 / 4;
    const qreal dpr = 2;
    QPixmap pm(QSize(w + 4 + fm.horizontalAdvance(word) + 2, h) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x70, 0x20);
    p.setPen(QPen(ink, std::max(1.5, h / 8.0)));
    p.setBrush(Qt::NoBrush);
    const double bw = w * 0.55;
    p.drawArc(QRectF((w - bw) / 2, h * 0.08, bw, h * 0.6), 0, 180 * 16);
    p.drawLine(QPointF((w - bw) / 2, h * 0.38), QPointF((w - bw) / 2, h * 0.5));
    p.drawLine(QPointF((w + bw) / 2, h * 0.38), QPointF((w + bw) / 2, h * 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(w * 0.08, h * 0.48, w * 0.84, h * 0.5), 1.5, 1.5);
    p.setPen(ink);
    p.setFont(font);
    p.drawText(QRect(w + 4, 0, fm.horizontalAdvance(word) + 2, h), Qt::AlignLeft | Qt::AlignVCenter, word);
    return pm;
}

} // namespace

void Tf_QuenfallMain::CreateTls()
{
    sbLock = new QLabel(sb);
    sbLock->setObjectName(QStringLiteral("sbLock"));
    sbLock->setVisible(false);
    sb->addPermanentWidget(sbLock);
    Runner->OnCertificate = [this](const TIdCertificateInfo& cert) { return CertificateQuestion(cert); };
    Runner->OnSecurity = [this](const TIdTlsInfo& info, TIdTlsMode mode) { ShowSecurity(info, mode); };
    // "Trennen" (or a failed connect) ends the logged-in state and with it the lock.
    connect(SessionState, &TQfSessionState::LoggedInChanged, sbLock, [this](bool loggedIn) {
        if (!loggedIn)
            sbLock->setVisible(false);
    });
}

bool Tf_QuenfallMain::CertificateQuestion(const TIdCertificateInfo& cert)
{
    Tf_CertificateQuestion dlg(cert, this);
    const int answer = Qf_ExecModal(dlg);
    if (answer == Tf_CertificateQuestion::TrustAlways) {
        std::string why;
        if (!Runner->Trust().Trust(cert.Host, cert.Port, cert.Fingerprint, &why)) {
            // Trusted this once all the same; the user learns why it will ask again.
            TzMessageRequest req;
            req.parent = this;
            req.icon = QMessageBox::Warning;
            req.text = QString::fromStdString(why);
            Tz_MessageBox(req);
        }
        Log->AddLogLine(QStringLiteral("Zertifikat dauerhaft vertraut: ") + QString::fromStdString(cert.Fingerprint),
                        true);
        return true;
    }
    if (answer == Tf_CertificateQuestion::TrustOnce) {
        Log->AddLogLine(QStringLiteral("Zertifikat diesmal vertraut: ") + QString::fromStdString(cert.Fingerprint),
                        true);
        return true;
    }
    const QString note = QStringLiteral("Zertifikat nicht vertraut: Verbindung abgebrochen.");
    Log->AddLogLine(note, true);
    // The status line said "hergestellt" when the socket opened; the engine closes it without a word.
    if (!mnu_ConInfo->isChecked())
        sb->SetPanelText(4, note);
    return false;
}

void Tf_QuenfallMain::ShowSecurity(const TIdTlsInfo& info, TIdTlsMode mode)
{
    if (info.Active) {
        const QString what = QString::fromStdString(IdTlsDescription(info));
        sbLock->setPixmap(LockPixmap(sbLock->font(), QString::fromStdString(info.Protocol)));
        sbLock->setAccessibleName(QStringLiteral("Verschlüsselt"));
        sbLock->setToolTip(QStringLiteral("Verbindung verschlüsselt: ") + what);
        sbLock->setAccessibleDescription(sbLock->toolTip());
        sbLock->setVisible(true);
        return;
    }
    if (mode != TIdTlsMode::Auto) {
        sbLock->setVisible(false);
        return;
    }
    // "TLS wenn verfügbar" went on in plain: the engine has logged the refusal, and the
    // status bar says so for as long as the user is logged in.
    const QString note = QStringLiteral("Verbunden ohne Verschlüsselung: der Server lehnt TLS ab.");
    sbLock->setText(QStringLiteral("unverschlüsselt"));
    sbLock->setAccessibleName(QStringLiteral("Unverschlüsselt"));
    sbLock->setToolTip(note);
    sbLock->setAccessibleDescription(note);
    sbLock->setVisible(true);
    sb->SetPanelText(4, note);
    Log->AddLogLine(note, true);
}
