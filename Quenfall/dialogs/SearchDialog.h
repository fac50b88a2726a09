// The editor's find and replace dialogs. They stay open beside the text (non-modal);
// every question they lead to goes through the dialog handlers of Tz_dialogs.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct TzSearchOptions {
    QString text;
    QString replaceWith;
    bool matchCase = false;
    bool wholeWord = false;
    bool up = false;
    bool promptOnReplace = false;
};

class Tf_SearchDialog : public QDialog {
    Q_OBJECT
public:
    // With replace, the dialog also offers "Ersetzen durch:", the prompt option and the
    // two replace buttons.
    explicit Tf_SearchDialog(bool replace, QWidget* parent = nullptr);

    TzSearchOptions Options() const;
    void SetSearchText(const QString& text);

    QLineEdit* edFind = nullptr;
    QLineEdit* edReplace = nullptr;
    QCheckBox* cbMatchCase = nullptr;
    QCheckBox* cbWholeWord = nullptr;
    QCheckBox* cbPrompt = nullptr;
    QRadioButton* rbUp = nullptr;
    QRadioButton* rbDown = nullptr;
    QPushButton* bnFindNext = nullptr;
    QPushButton* bnReplace = nullptr;
    QPushButton* bnReplaceAll = nullptr;
    QPushButton* bnCancel = nullptr;

signals:
    void findNext();
    void replaceOne();
    void replaceAll();

private:
    void UpdateButtons();
};
