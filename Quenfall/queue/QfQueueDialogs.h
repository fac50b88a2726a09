// The queue's two questions, shown through the modal seam: what to do with files that
// are already at the target of a new batch, and the password of a stored batch.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Tf_QueueExisting : public QDialog {
    Q_OBJECT
public:
    // Results: one per button ("Abbrechen" and the close box give Rejected).
    enum Answer { Overwrite = 10, Resume, Skip };
    // download: the target is on this computer; else on the server.
    Tf_QueueExisting(const QString& name, bool download, QWidget* parent = nullptr);

    QPushButton* bnOverwrite = nullptr; // "Überschreiben"
    QPushButton* bnResume = nullptr;    // "Fortsetzen"
    QPushButton* bnSkip = nullptr;      // "Überspringen"
    QPushButton* bnCancel = nullptr;    // "Abbrechen"
    QCheckBox* cbRepeat = nullptr;      // "Für alle wiederholen"
};

class Tf_QueuePassword : public QDialog {
    Q_OBJECT
public:
    Tf_QueuePassword(const QString& account, QWidget* parent = nullptr);
    QLineEdit* edPassword = nullptr;
};
