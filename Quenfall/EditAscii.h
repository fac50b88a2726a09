// The plain-text editor of a server file: the text, "Speichern" (closes with OK, the
// caller uploads) and "Schließen" (closes with Cancel), the edit and search actions.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class Tf_EditAscii : public QDialog {
    Q_OBJECT
public:
    explicit Tf_EditAscii(QWidget* parent = nullptr);

    void FormCreate();
    void bnSaveClick();
    void bnCloseClick();
    void FormCloseQuery();

    // Finds text from the cursor on (from the start when fromStart); selects it.
    bool FindText(const QString& text, bool fromStart);
    // Replaces every occurrence of what by with, from the start; returns how many.
    int ReplaceAll(const QString& what, const QString& with);

    QPlainTextEdit* mEdit = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* bnSave = nullptr;
    QPushButton* bnClose = nullptr;
    QLabel* pnEditFile = nullptr;
    QMenuBar* MainMenu1 = nullptr;

    QAction* EditCut1 = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditPaste1 = nullptr;
    QAction* EditSelectAll1 = nullptr;
    QAction* EditUndo1 = nullptr;
    QAction* EditDelete1 = nullptr;
    QAction* SearchFind1 = nullptr;
    QAction* SearchFindNext1 = nullptr;
    QAction* SearchReplace1 = nullptr;
    QAction* SearchFindFirst1 = nullptr;

    QString LastSearch;

protected:
    void done(int result) override;

private:
    void SearchFindClick();
    void SearchFindNextClick();
    void SearchReplaceClick();
    void SearchFindFirstClick();
    bool m_posSaved = false;
};
