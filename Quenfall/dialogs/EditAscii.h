// The plain-text editor of a server file: the text, "Speichern" (closes with OK, the
// caller uploads) and "Schließen" (closes with Cancel), the edit and search actions.
#pragma once

#include "SearchDialog.h"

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

    // Finds the text from the cursor on in the options' direction (from the start when
    // fromStart); selects it. Shows "not found" only when report is set.
    bool FindText(const TzSearchOptions& options, bool fromStart, bool report = false);
    bool FindText(const QString& text, bool fromStart);
    // Replaces the selection when it is a match (asking first when the options say so),
    // then finds the next match. Returns true when it replaced.
    bool ReplaceOne(const TzSearchOptions& options);
    // Replaces every match in the whole text (asking at each one when the options say so);
    // returns how many.
    int ReplaceAll(const TzSearchOptions& options, bool report = false);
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
    TzSearchOptions LastOptions;
    Tf_SearchDialog* FindDialog = nullptr; // created on first use
    Tf_SearchDialog* ReplaceDialog = nullptr;

protected:
    void done(int result) override;

private:
    void SearchFindClick();
    void SearchFindNextClick();
    void SearchReplaceClick();
    void SearchFindFirstClick();
    Tf_SearchDialog* SearchDialog(bool replace);
    void DialogFindNext(Tf_SearchDialog* dialog);
    bool SelectionMatches(const TzSearchOptions& options) const;
    void NotFound(const QString& text);
    bool m_findFromStart = false; // "Ersten suchen": the next dialog search starts at the top
    bool m_posSaved = false;
};
