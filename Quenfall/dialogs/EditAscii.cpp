/*
 * Builds a dialog around a QPlainTextEdit with edit and search commands, and runs the searching
 * and replacing in its document. The constructor creates the widgets, ties the actions to menus
 * and slots, and then lets FormCreate place the window. The Find and Replace windows appear on
 * first use; their signals copy the chosen options into LastOptions and LastSearch, which later
 * searches start from. FindText and ReplaceOne work from the editor's own cursor and show a match
 * by selecting it, while ReplaceAll walks the document with a separate cursor. Saving and closing
 * differ only in the dialog result; the text stays in mEdit.
 */
#include "EditAscii.h"

#include "Tz_dialogs.h"
#include "Tz_system.h"
#include "Tz_winpos.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Creates an action that is both a child of the owner and registered with it. The hint carries two
// texts: "Suchen|Angegebenen Text suchen" has its bar at 6, so left(6) gives the tool tip "Suchen"
// and mid(7) the status tip.
QAction* MakeAction(QWidget* owner, const char* name, const QString& caption, const QKeySequence& key,
                    const QString& hint, const QString& category)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    // Short hint before the bar, long hint after it.
    const int bar = hint.indexOf(QLatin1Char('|'));
    // Without a bar, indexOf gives -1. Then left(-1) and mid(0) both return the whole hint, so the
    // two tips are the same.
    a->setToolTip(hint.left(bar));
    a->setStatusTip(hint.mid(bar + 1));
    a->setProperty("category", category);
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only when its action belongs to a widget. "Weitersuchen" and "Alles
    // markieren" are in no menu here, so this call is what makes F3 and Ctrl+A known to the
    // window.
    owner->addAction(a);
    return a;
}

} // namespace

Tf_EditAscii::Tf_EditAscii(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_EditAscii"));
    setWindowTitle(QStringLiteral("Text Online bearbeiten..."));
    resize(640, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(MainMenu1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    bnSave = new QPushButton(QStringLiteral("Speichern"), Panel1);
    bnSave->setObjectName(QStringLiteral("bnSave"));
    bnClose = new QPushButton(QStringLiteral("Schließen"), Panel1);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter may then press
    // one. Turning it off keeps Enter from saving or closing the editor.
    bnSave->setAutoDefault(false);
    bnClose->setAutoDefault(false);
    bar->addWidget(bnSave);
    bar->addWidget(bnClose);
    bar->addStretch(1);
    layout->addWidget(Panel1);

    mEdit = new QPlainTextEdit(this);
    mEdit->setObjectName(QStringLiteral("mEdit"));
    mEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keeps the selection visible when the text loses focus.
    QPalette pal = mEdit->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    mEdit->setPalette(pal);
    mEdit->setAccessibleName(QStringLiteral("Text"));
    layout->addWidget(mEdit, 1);

    pnEditFile = new QLabel(this);
    pnEditFile->setObjectName(QStringLiteral("pnEditFile"));
    pnEditFile->setVisible(false);
    layout->addWidget(pnEditFile);

    const QString edit = QStringLiteral("Bearbeiten");
    const QString search = QStringLiteral("Suchen");
    EditCut1 = MakeAction(this, "EditCut1", QStringLiteral("&Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X),
                          QStringLiteral("Ausschneiden|Markiertes Objekt in die Zwischenablage verschieben"), edit);
    EditCopy1 = MakeAction(this, "EditCopy1", QStringLiteral("&Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C),
                           QStringLiteral("Kopieren|Markiertes Objekt in die Zwischenablage kopieren"), edit);
    EditPaste1 = MakeAction(this, "EditPaste1", QStringLiteral("&Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V),
                            QStringLiteral("Einfügen|Inhalt der Zwischenablage einfügen"), edit);
    EditSelectAll1 =
        MakeAction(this, "EditSelectAll1", QStringLiteral("Alles &markieren"), QKeySequence(Qt::CTRL | Qt::Key_A),
                   QStringLiteral("Alles markieren|Markiert das gesamte Dokument"), edit);
    EditUndo1 = MakeAction(this, "EditUndo1", QStringLiteral("&Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                           QStringLiteral("Rückgängig|Letzte Aktion rückgängig machen"), edit);
    EditDelete1 = MakeAction(this, "EditDelete1", QStringLiteral("&Löschen"), QKeySequence(Qt::Key_Delete),
                             QStringLiteral("Löschen|Auswahl löschen"), edit);
    SearchFind1 = MakeAction(this, "SearchFind1", QStringLiteral("Su&chen..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                             QStringLiteral("Suchen|Angegebenen Text suchen"), search);
    SearchFindNext1 = MakeAction(this, "SearchFindNext1", QStringLiteral("&Weitersuchen"), QKeySequence(Qt::Key_F3),
                                 QStringLiteral("Weitersuchen|Letzte Suche wiederholen"), search);
    SearchReplace1 = MakeAction(this, "SearchReplace1", QStringLiteral("Erset&zen"), QKeySequence(),
                                QStringLiteral("Ersetzen|Angegebenen Text durch neuen Text ersetzen"), search);
    SearchFindFirst1 =
        MakeAction(this, "SearchFindFirst1", QStringLiteral("&Ersten suchen"), QKeySequence(),
                   QStringLiteral("Ersten suchen|Erstes Vorkommen des angegebenen Textes suchen"), search);
    // The memo's own keys for these would fire twice; the actions own them.
    EditDelete1->setShortcutContext(Qt::WidgetShortcut);

    QMenu* file = MainMenu1->addMenu(QStringLiteral("Datei"));
    file->setObjectName(QStringLiteral("Datei1"));
    QAction* save = file->addAction(QStringLiteral("Speichern"));
    save->setObjectName(QStringLiteral("Speichern1"));
    QAction* close = file->addAction(QStringLiteral("Schließen"));
    close->setObjectName(QStringLiteral("Schlieen1"));
    QMenu* editMenu = MainMenu1->addMenu(QStringLiteral("&Bearbeiten"));
    editMenu->setObjectName(QStringLiteral("Bearbeiten1"));
    editMenu->addAction(EditUndo1);
    editMenu->addSeparator();
    editMenu->addAction(EditCut1);
    editMenu->addAction(EditCopy1);
    editMenu->addAction(EditPaste1);
    QMenu* searchMenu = MainMenu1->addMenu(QStringLiteral("Suchen"));
    searchMenu->setObjectName(QStringLiteral("Suchen1"));
    searchMenu->addAction(SearchFind1);
    searchMenu->addAction(SearchReplace1);

    connect(bnSave, &QPushButton::clicked, this, &Tf_EditAscii::bnSaveClick);
    connect(save, &QAction::triggered, this, &Tf_EditAscii::bnSaveClick);
    connect(bnClose, &QPushButton::clicked, this, &Tf_EditAscii::bnCloseClick);
    connect(close, &QAction::triggered, this, &Tf_EditAscii::bnCloseClick);
    connect(EditCut1, &QAction::triggered, mEdit, &QPlainTextEdit::cut);
    connect(EditCopy1, &QAction::triggered, mEdit, &QPlainTextEdit::copy);
    connect(EditPaste1, &QAction::triggered, mEdit, &QPlainTextEdit::paste);
    connect(EditSelectAll1, &QAction::triggered, mEdit, &QPlainTextEdit::selectAll);
    connect(EditUndo1, &QAction::triggered, mEdit, &QPlainTextEdit::undo);
    // textCursor() returns a copy, but the copy edits the same document, so the removal shows in
    // the editor. Without a selection nothing is removed.
    connect(EditDelete1, &QAction::triggered, this, [this] { mEdit->textCursor().removeSelectedText(); });
    connect(SearchFind1, &QAction::triggered, this, &Tf_EditAscii::SearchFindClick);
    connect(SearchFindNext1, &QAction::triggered, this, &Tf_EditAscii::SearchFindNextClick);
    connect(SearchReplace1, &QAction::triggered, this, &Tf_EditAscii::SearchReplaceClick);
    connect(SearchFindFirst1, &QAction::triggered, this, &Tf_EditAscii::SearchFindFirstClick);

    // Comes last because the centring in FormCreate needs the size set by resize above.
    FormCreate();
}

// Puts the window back where FormCloseQuery stored it, under the same key "f_EditAscii". Only a
// plain false from RestoreWindowPos leads to centring.
void Tf_EditAscii::FormCreate()
{
    bool placed = false;
    try {
        placed = RestoreWindowPos(this, AppIniName, "f_EditAscii", true);
    } catch (...) {
        placed = true; // a placement that cannot be applied leaves the window as it is
    }
    if (!placed) {
        // The primary screen can be null, and then the window is not moved. On a free area of 1920
        // x 1040 the centre is (959, 519), so a 640 x 480 window goes to (639, 279).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
}

void Tf_EditAscii::bnSaveClick() { done(QDialog::Accepted); }

void Tf_EditAscii::bnCloseClick() { done(QDialog::Rejected); }

void Tf_EditAscii::FormCloseQuery() { SaveWindowPos(this, AppIniName, "f_EditAscii"); }

// Overrides QDialog::done, because accept and reject, and with them Escape and the close box, end
// in it. The position is stored before the base class hides the window.
void Tf_EditAscii::done(int result)
{
    // Every way of closing passes here (buttons, menu, Escape, the close box).
    if (!m_posSaved) {
        // Set before the call, so a second pass through done, for example after the dialog has
        // been shown again, does not write the position again.
        m_posSaved = true;
        FormCloseQuery();
    }
    // The search dialogs belong to the text; they go with it.
    for (QDialog* d : {static_cast<QDialog*>(FindDialog), static_cast<QDialog*>(ReplaceDialog)})
        if (d)
            d->hide();
    QDialog::done(result);
}

namespace {

// Translates the search options into Qt's find flags. No flag set means forward, ignoring case and
// matching inside words too.
QTextDocument::FindFlags Flags(const TzSearchOptions& o)
{
    QTextDocument::FindFlags f;
    if (o.matchCase)
        f |= QTextDocument::FindCaseSensitively;
    if (o.wholeWord)
        f |= QTextDocument::FindWholeWords;
    if (o.up)
        f |= QTextDocument::FindBackward;
    return f;
}

} // namespace

// Searches from the editor's cursor and selects the match. QTextDocument::find starts after a
// selection when going forward and before it when going backward, so repeated calls step from
// match to match. It does not wrap round: beyond the last match the call returns false and the old
// selection stays.
bool Tf_EditAscii::FindText(const TzSearchOptions& options, bool fromStart, bool report)
{
    if (options.text.isEmpty())
        return false;
    TzSearchOptions o = options;
    QTextCursor from = mEdit->textCursor();
    if (fromStart) {
        // The first occurrence is the one nearest the top.
        o.up = false;
        // Moves only the copy of the cursor, so a search from the top that finds nothing leaves
        // the user's place in the text alone.
        from.movePosition(QTextCursor::Start);
    }
    const QTextCursor found = mEdit->document()->find(o.text, from, Flags(o));
    if (found.isNull()) {
        if (report)
            NotFound(o.text);
        return false;
    }
    mEdit->setTextCursor(found);
    return true;
}

// Short form with only the text given; the other options keep their defaults and a miss is
// reported by the return value alone.
bool Tf_EditAscii::FindText(const QString& text, bool fromStart)
{
    TzSearchOptions o;
    o.text = text;
    return FindText(o, fromStart);
}

// Tells ReplaceOne whether the current selection is a real hit under the same case and whole-word
// rules. With whole words on, a selected "Haus" inside "Haustür" is not one, although the letters
// agree.
bool Tf_EditAscii::SelectionMatches(const TzSearchOptions& options) const
{
    const QTextCursor sel = mEdit->textCursor();
    if (!sel.hasSelection() || options.text.isEmpty())
        return false;
    // The selection is a match when a forward search from its start finds exactly it.
    QTextCursor from(mEdit->document());
    // The search needs a cursor without a selection, placed at the selection's start. With the
    // editor's own cursor it would begin behind the selection and miss it. The direction is forced
    // forward for the same reason.
    from.setPosition(sel.selectionStart());
    TzSearchOptions forward = options;
    forward.up = false;
    const QTextCursor found = mEdit->document()->find(options.text, from, Flags(forward));
    return !found.isNull() && found.selectionStart() == sel.selectionStart() &&
           found.selectionEnd() == sel.selectionEnd();
}

// In "a a" with "a" to become "b" and the cursor at the top, the first call selects the first "a"
// and returns false. The second turns the text into "b a", selects the remaining "a" and returns
// true.
bool Tf_EditAscii::ReplaceOne(const TzSearchOptions& options)
{
    if (options.text.isEmpty())
        return false;
    // The first press finds a match; the next one replaces it and moves on.
    if (!SelectionMatches(options)) {
        FindText(options, false, true);
        return false;
    }
    if (options.promptOnReplace) {
        const auto answer = Tz_Question(this, QStringLiteral("Ersetzen"),
                                        QStringLiteral("Diese Stelle durch \"%1\" ersetzen?").arg(options.replaceWith),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel)
            return false;
        // "No" leaves this match unchanged and goes on to the next, whereas "Cancel" above keeps
        // the match selected and stops.
        if (answer != QMessageBox::Yes) {
            FindText(options, false, true);
            return false;
        }
    }
    QTextCursor at = mEdit->textCursor();
    const int start = at.selectionStart();
    // insertText removes the selected match first and leaves the cursor behind the new text. A
    // forward search therefore goes on after the replacement.
    at.insertText(options.replaceWith);
    // Searching up goes on before the new text, not inside it.
    if (options.up)
        at.setPosition(start);
    mEdit->setTextCursor(at);
    FindText(options, false, true);
    return true;
}

// Goes through the whole document from the top, whatever the cursor position or the direction in
// the options. The result counts the replacements made, not the matches seen.
int Tf_EditAscii::ReplaceAll(const TzSearchOptions& options, bool report)
{
    if (options.text.isEmpty())
        return 0;
    TzSearchOptions forward = options;
    forward.up = false;
    const auto flags = Flags(forward);
    int count = 0;
    bool found = false;
    // This cursor only opens and closes the edit block. The block belongs to the document, so the
    // insertions made through the other cursor fall into it as well. Each beginEditBlock needs its
    // endEditBlock, which is why the loop is left with break and not with return.
    QTextCursor edit(mEdit->document());
    // Without questions it is one undo step; with them the user watches each place.
    if (!options.promptOnReplace)
        edit.beginEditBlock();
    QTextCursor at(mEdit->document());
    for (;;) {
        // Each round starts where the last one ended, so inserted text is not searched again.
        // Replacing "a" by "aa" in "aa" gives "aaa" with the cursor at 2, then "aaaa" with the
        // cursor at 4, and ends with a count of 2.
        at = mEdit->document()->find(options.text, at, flags);
        if (at.isNull())
            break;
        // Kept apart from count: when the user declines every match the count is 0, yet the text
        // was found and no "not found" message may appear.
        found = true;
        if (options.promptOnReplace) {
            // Selects the match in the editor so that the user can see which place the question is
            // about.
            mEdit->setTextCursor(at);
            const auto answer =
                Tz_Question(this, QStringLiteral("Ersetzen"),
                            QStringLiteral("Diese Stelle durch \"%1\" ersetzen?").arg(options.replaceWith),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
            if (answer == QMessageBox::Cancel)
                break;
            if (answer != QMessageBox::Yes) {
                at.setPosition(at.selectionEnd());
                continue;
            }
        }
        at.insertText(options.replaceWith);
        ++count;
    }
    if (!options.promptOnReplace)
        edit.endEditBlock();
    if (!found && report)
        NotFound(options.text);
    return count;
}

int Tf_EditAscii::ReplaceAll(const QString& what, const QString& with)
{
    TzSearchOptions o;
    o.text = what;
    o.replaceWith = with;
    return ReplaceAll(o);
}

void Tf_EditAscii::NotFound(const QString& text)
{
    Tz_ShowMessage(QStringLiteral("\"%1\" wurde nicht gefunden.").arg(text), this);
}

// Returns the Find or the Replace window, creating it on the first call and showing it again
// afterwards. The windows are children of the editor, which deletes them with itself.
Tf_SearchDialog* Tf_EditAscii::SearchDialog(bool replace)
{
    // A reference to the member pointer, so that the assignment below fills FindDialog or
    // ReplaceDialog itself. The signals are connected only on creation; connecting at every
    // opening would run each search several times.
    Tf_SearchDialog*& dialog = replace ? ReplaceDialog : FindDialog;
    if (!dialog) {
        dialog = new Tf_SearchDialog(replace, this);
        // The lambda takes its own copy of the pointer as d, because the local reference is gone
        // by the time the signal arrives.
        connect(dialog, &Tf_SearchDialog::findNext, this, [this, d = dialog] { DialogFindNext(d); });
        if (replace) {
            connect(dialog, &Tf_SearchDialog::replaceOne, this, [this, d = dialog] {
                LastOptions = d->Options();
                LastSearch = LastOptions.text;
                ReplaceOne(LastOptions);
            });
            connect(dialog, &Tf_SearchDialog::replaceAll, this, [this, d = dialog] {
                LastOptions = d->Options();
                LastSearch = LastOptions.text;
                ReplaceAll(LastOptions, true);
            });
        }
    }
    // A selection on one line is what the user most likely wants to find.
    const QString selected = mEdit->textCursor().selectedText();
    // selectedText() gives line breaks as U+2029, the paragraph separator, so a test for a newline
    // character would not see them.
    const bool oneLine = !selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator);
    dialog->SetSearchText(oneLine ? selected : LastSearch);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// Handles "find next" from either window and remembers its options for F3.
void Tf_EditAscii::DialogFindNext(Tf_SearchDialog* dialog)
{
    // The Find window has no say over the replacement text, so the earlier one is put back after
    // its options are taken over.
    const QString with = LastOptions.replaceWith;
    LastOptions = dialog->Options();
    if (dialog != ReplaceDialog)
        LastOptions.replaceWith = with;
    LastSearch = LastOptions.text;
    // The start-at-the-top request holds for one search. It is cleared before searching, so the
    // next press goes on from the match.
    const bool fromStart = m_findFromStart;
    m_findFromStart = false;
    FindText(LastOptions, fromStart, true);
}

void Tf_EditAscii::SearchFindClick()
{
    m_findFromStart = false;
    SearchDialog(false);
}

// Repeats the last dialog search from the cursor. With no search text remembered yet, it opens the
// Find window instead.
void Tf_EditAscii::SearchFindNextClick()
{
    if (LastOptions.text.isEmpty()) {
        SearchFindClick();
        return;
    }
    FindText(LastOptions, false, true);
}

void Tf_EditAscii::SearchFindFirstClick()
{
    // Opens the window directly, since SearchFindClick is for an ordinary search and clears the
    // flag. The request then waits until DialogFindNext uses it or an ordinary Find or Replace
    // cancels it.
    SearchDialog(false);
    m_findFromStart = true;
}

void Tf_EditAscii::SearchReplaceClick()
{
    m_findFromStart = false;
    SearchDialog(true);
}
