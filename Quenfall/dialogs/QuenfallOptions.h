// The options dialog (passive mode, proxy, sounds, overwrite question, internet
// question) and the program-wide option values it edits.
#pragma once

#include "QfOptionValues.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TzIniFile;

// Entries of the proxy type list; the index is the stored value and the engine's kind.
extern const char* const QfProxyTypeNames[10];

class Tf_QuenfallOptions : public QDialog {
    Q_OBJECT
public:
    explicit Tf_QuenfallOptions(QWidget* parent = nullptr);

    void FormCreate();
    // Gives every choice the width of its text, widening the dialog when needed.
    void FitChoicesToText();
    void bnOKClick();
    void TreeView1Change();
    // Written for OK, Cancel and the close box alike; never refuses.
    void FormCloseQuery();

    QTreeWidget* TreeView1 = nullptr;
    QTabWidget* nb1 = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;
    QPushButton* bnHelp = nullptr;

    QWidget* Internet = nullptr;
    QCheckBox* cbCheckOnlineStatus = nullptr;
    QCheckBox* cbInternetQuestion = nullptr;
    QWidget* AkustischeSignale = nullptr;
    QCheckBox* cbSoundIn = nullptr;
    QCheckBox* cbSoundOut = nullptr;
    QWidget* Proxy = nullptr;
    QComboBox* cbProxyType = nullptr;
    QLineEdit* edHost = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QWidget* Firewall = nullptr;
    QCheckBox* cbPassiv = nullptr;
    // The protection of a server typed without ftp://, ftpes:// or ftps://.
    QComboBox* cbTlsWithoutScheme = nullptr;
    // How many transfers the queue runs at once (1 to 10).
    QSpinBox* seQueueConnections = nullptr;
    QWidget* Rueckfragen = nullptr;
    QCheckBox* cbDoAskServerUpload = nullptr;
    QWidget* Programmstart = nullptr;
    QRadioButton* rbNofile = nullptr;
    QRadioButton* rbLastFile = nullptr;
    QRadioButton* rbDefaultFile = nullptr;
    QLineEdit* edLoadFile = nullptr;

public slots:
    void done(int result) override;

private:
    void BuildPages();
    // The queue's option on the "Firewall" page, read and written with the others.
    void BuildQueueOption();
    void LoadQueueOption(TzIniFile& ini);
    void SaveQueueOption(TzIniFile& ini);
    QTreeWidgetItem* SelectedNode() const;
};
