/*
 * Asks what to do about a server certificate that could not be verified. The constructor turns one
 * TIdCertificateInfo into labels and three buttons, and its TrustedFingerprintChanged flag decides
 * title, warning text, bold type and default button together. The reason goes through
 * Qf_CertificateReasonText on its way into the last label. Nothing is stored here: the answer
 * leaves only as the dialog's result code.
 */
#include "CertificateQuestion.h"

#include "QfFonts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Looks the whole reason up in a fixed table and keeps the original in brackets after the German
// sentence: "Hostname mismatch" gives "Das Zertifikat gilt nicht für diesen Servernamen. (Hostname
// mismatch)".
QString Qf_CertificateReasonText(const std::string& reason)
{
    // OpenSSL's words for the failures a user meets; anything else is shown as it came.
    static const struct {
        // Keys have to be in lower case, because the reason is lowered before the comparison; a
        // capital letter here would never match. Spelling variants such as "self-signed" and "self
        // signed" need an entry each.
        const char* english;
        const char* german;
    } known[] = {
        {"self-signed certificate", "Das Zertifikat ist selbst signiert."},
        {"self signed certificate", "Das Zertifikat ist selbst signiert."},
        {"self-signed certificate in certificate chain", "Die Zertifikatskette endet bei einem selbst signierten, "
                                                         "nicht vertrauten Zertifikat."},
        {"unable to get local issuer certificate", "Der Aussteller des Zertifikats ist nicht bekannt (nicht unter "
                                                   "den vertrauten Zertifizierungsstellen)."},
        {"unable to verify the first certificate", "Der Aussteller des Zertifikats ist nicht bekannt (nicht unter "
                                                   "den vertrauten Zertifizierungsstellen)."},
        {"unable to get issuer certificate", "Der Aussteller des Zertifikats ist nicht bekannt."},
        {"certificate has expired", "Das Zertifikat ist abgelaufen."},
        {"certificate is not yet valid", "Das Zertifikat ist noch nicht gültig."},
        {"hostname mismatch", "Das Zertifikat gilt nicht für diesen Servernamen."},
        {"ip address mismatch", "Das Zertifikat gilt nicht für diese IP-Adresse."},
    };
    QString lower = QString::fromStdString(reason).toLower();
    for (const auto& k : known)
        if (lower == QLatin1String(k.english))
            return QString::fromUtf8(k.german) + QStringLiteral(" (") + QString::fromStdString(reason) +
                   QStringLiteral(")");
    // An unlisted or empty reason comes back unchanged, without brackets.
    return QString::fromStdString(reason);
}

namespace {
// Makes one text label, owned by parent. Its text can be selected by mouse or keyboard, so a
// fingerprint can be copied for comparison.
QLabel* Fact(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText); // names from the server are text, never markup
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}
} // namespace

Tf_CertificateQuestion::Tf_CertificateQuestion(const TIdCertificateInfo& cert, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_CertificateQuestion"));
    const bool changed = cert.TrustedFingerprintChanged;
    const QString server = QString::fromStdString(cert.Host) + QStringLiteral(":") + QString::number(cert.Port);
    setWindowTitle(changed ? QStringLiteral("Warnung: Zertifikat geändert") : QStringLiteral("Unbekanntes Zertifikat"));
    // CustomizeWindowHint drops the default title bar hints, so the title and the close box have
    // to be named again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    lbWarning = Fact(this, QStringLiteral("lbWarning"),
                     changed ? QStringLiteral("ACHTUNG: Der Server %1 zeigt ein anderes Zertifikat als das, dem Sie "
                                              "vertraut haben. Jemand könnte die Verbindung abhören oder "
                                              "verfälschen. Verbinden Sie nur, wenn der Betreiber des Servers das "
                                              "Zertifikat tatsächlich gewechselt hat und der Fingerabdruck "
                                              "stimmt.")
                                   .arg(server)
                             : QStringLiteral("Das Zertifikat des Servers %1 konnte nicht geprüft werden. Prüfen Sie "
                                              "den Fingerabdruck (zum Beispiel beim Betreiber des Servers), bevor "
                                              "Sie ihm vertrauen.")
                                   .arg(server));
    if (changed) {
        QFont f = lbWarning->font();
        f.setBold(true);
        lbWarning->setFont(f);
    }
    layout->addWidget(lbWarning);

    auto* facts = new QFormLayout;
    lbSubject = Fact(this, QStringLiteral("lbSubject"), QString::fromStdString(cert.Subject));
    lbIssuer = Fact(this, QStringLiteral("lbIssuer"), QString::fromStdString(cert.Issuer));
    // Both dates go into one arg() call, which fills the places in a single pass; a percent sign
    // in the first date can't be taken for a place.
    lbValidity = Fact(
        this, QStringLiteral("lbValidity"),
        QStringLiteral("%1 bis %2").arg(QString::fromStdString(cert.NotBefore), QString::fromStdString(cert.NotAfter)));
    lbFingerprint = Fact(this, QStringLiteral("lbFingerprint"), QString::fromStdString(cert.Fingerprint));
    QFont mono = lbFingerprint->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt pick another fixed-width font when no family has that name.
    mono.setStyleHint(QFont::Monospace);
    lbFingerprint->setFont(mono);
    lbReason = Fact(this, QStringLiteral("lbReason"), Qf_CertificateReasonText(cert.Reason));
    const std::pair<const char*, QLabel*> rows[] = {{"Ausgestellt für:", lbSubject},
                                                    {"Ausgestellt von:", lbIssuer},
                                                    {"Gültig:", lbValidity},
                                                    {"SHA-256-Fingerabdruck:", lbFingerprint},
                                                    {"Grund:", lbReason}};
    for (const auto& [caption, label] : rows) {
        auto* c = new QLabel(QString::fromUtf8(caption), this);
        c->setBuddy(label);
        // chopped(1) takes the colon off, so a screen reader gets "Grund" rather than "Grund:".
        label->setAccessibleName(c->text().chopped(1));
        facts->addRow(c, label);
    }
    layout->addLayout(facts);

    auto* buttons = new QHBoxLayout;
    bnAlways = new QPushButton(QStringLiteral("&Immer vertrauen"), this);
    bnAlways->setObjectName(QStringLiteral("bnAlways"));
    bnOnce = new QPushButton(QStringLiteral("&Diesmal vertrauen"), this);
    bnOnce->setObjectName(QStringLiteral("bnOnce"));
    bnCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addStretch(1);
    for (QPushButton* b : {bnAlways, bnOnce, bnCancel}) {
        // With autoDefault on, a push button in a dialog becomes the default as soon as it gets
        // the focus. Turned off, the default stays where it is put below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // A changed certificate: Enter (and the first focus) cancels.
    QPushButton* preferred = changed ? bnCancel : bnOnce;
    // bnOnce is preferred for a certificate that is merely unknown; bnAlways is preferred in
    // neither case, so lasting trust takes a deliberate choice.
    preferred->setDefault(true);
    preferred->setFocus();

    // The codes 10 and 11 differ from QDialog::Accepted, which is 1, so a caller has to compare
    // with TrustAlways and TrustOnce.
    connect(bnAlways, &QPushButton::clicked, this, [this] { done(TrustAlways); });
    connect(bnOnce, &QPushButton::clicked, this, [this] { done(TrustOnce); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Qf_SetFontSize(this);
    // Wrapped texts get the height their width needs, no more.
    lbWarning->setMinimumWidth(540);
    // The dialog is held at its layout's size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
