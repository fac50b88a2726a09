// The permission dialog of a server file: nine boxes for read, write and execute of
// owner, group and everybody else, the file's name, "Ok" and "Abbrechen".
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TF_FileAttr : public QDialog {
    Q_OBJECT
public:
    explicit TF_FileAttr(QWidget* parent = nullptr);

    // Ticks the boxes from a Unix permission text such as "-rwxr-x---". A text that is
    // not one (MLSD facts without a mode, a Windows date, too short) leaves every box
    // unknown (partly ticked), says so, and "Ok" waits until the user has set all nine.
    void SetPermissionText(const std::string& text);
    // "754": one octal digit each for owner, group and public, from the boxes; empty
    // while a box is still unknown.
    std::string ModeText() const;

    QGroupBox* gbOwner = nullptr;
    QGroupBox* gbGroup = nullptr;
    QGroupBox* gbPublic = nullptr;
    QCheckBox* OwnerRead = nullptr;
    QCheckBox* OwnerWrite = nullptr;
    QCheckBox* OwnerExecute = nullptr;
    QCheckBox* GroupRead = nullptr;
    QCheckBox* GroupWrite = nullptr;
    QCheckBox* GroupExecute = nullptr;
    QCheckBox* PublicRead = nullptr;
    QCheckBox* PublicWrite = nullptr;
    QCheckBox* PublicExecute = nullptr;
    QLabel* lbFile = nullptr;
    QLabel* lbUnknown = nullptr; // shown when the server did not tell the present bits
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

private:
    QCheckBox* Box(int i) const;
    void UpdateOk();
};

// Whether text is a Unix permission text: a type character, then three groups of
// read ("r" or "-"), write ("w" or "-") and execute ("x", "s", "S", "t", "T" or "-").
bool Qf_IsUnixPermissionText(const std::string& text);
