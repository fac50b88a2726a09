// The question about a server certificate that failed its check: what it names, who
// signed it, how long it is valid, its SHA-256 fingerprint and why it failed, with the
// answers "Immer vertrauen", "Diesmal vertrauen" and "Abbrechen". A certificate that is
// not the one trusted for this server before is a warning, and Abbrechen is the default.
#pragma once

#include "IdTlsTypes.h"

#include <QDialog>

class QLabel;
class QPushButton;

class Tf_CertificateQuestion : public QDialog {
    Q_OBJECT
public:
    // Results of the dialog (Qf_ExecModal's return value); Abbrechen and the close box
    // give Rejected.
    enum Answer { Cancel = QDialog::Rejected, TrustAlways = 10, TrustOnce = 11 };

    Tf_CertificateQuestion(const TIdCertificateInfo& cert, QWidget* parent = nullptr);

    QLabel* lbWarning = nullptr;
    QLabel* lbSubject = nullptr;
    QLabel* lbIssuer = nullptr;
    QLabel* lbValidity = nullptr;
    QLabel* lbFingerprint = nullptr;
    QLabel* lbReason = nullptr;
    QPushButton* bnAlways = nullptr;
    QPushButton* bnOnce = nullptr;
    QPushButton* bnCancel = nullptr;
};

// The reason of a failed check in German where it is a common one; else as given.
QString Qf_CertificateReasonText(const std::string& reason);
