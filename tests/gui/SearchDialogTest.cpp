// The text editor's find and replace dialogs: directions, options, repeat and first
// search, replacing one and all, the question at each place and the not-found box.
#include "EditAscii.h"
#include "GuiTestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include <deque>
#include <memory>

namespace {

class EditSearch : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Ed = std::make_unique<Tf_EditAscii>(); // reads its placement from the test's folder
    }
    void TearDown() override
    {
        Ed.reset();
        GuiTest::TearDown();
    }
    // Puts the cursor at pos without a selection.
    void CursorAt(int pos)
    {
        QTextCursor c = Ed->mEdit->textCursor();
        c.setPosition(pos);
        Ed->mEdit->setTextCursor(c);
    }
    int SelStart() const { return Ed->mEdit->textCursor().selectionStart(); }
    QString Selected() const { return Ed->mEdit->textCursor().selectedText(); }

    std::unique_ptr<Tf_EditAscii> Ed;
};

TEST_F(EditSearch, FindDialogDirectionsOptionsAndRepeat)
{
    //                                     0    5    10   15   20   25
    Ed->mEdit->setPlainText(QStringLiteral("Eins eins zweins eins EINS"));
    Ed->SearchFind1->trigger();
    Tf_SearchDialog* d = Ed->FindDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->edReplace, nullptr);
    EXPECT_TRUE(d->rbDown->isChecked());
    EXPECT_FALSE(d->bnFindNext->isEnabled()); // nothing typed yet

    const struct {
        int from;
        bool up, matchCase, wholeWord;
        int found; // -1: not found
    } cases[] = {
        {0, false, false, false, 0},                              // from the top: the first, whatever its case
        {1, false, false, false, 5},  {1, false, true, false, 5}, // "eins" in that case
        {6, false, true, false, 12},                              // inside "zweins"
        {6, false, true, true, 17},                               // whole word skips "zweins"
        {22, false, true, false, -1},                             // only "EINS" left
        {26, true, false, false, 22},                             // up from the end
        {22, true, true, true, 17},   {17, true, true, false, 12},
        {4, true, true, false, -1}, // nothing in that case above
    };
    d->edFind->setText(QStringLiteral("eins"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " up " << c.up << " case " << c.matchCase << " word "
                                        << c.wholeWord);
        Boxes.clear();
        CursorAt(c.from);
        d->rbUp->setChecked(c.up);
        d->rbDown->setChecked(!c.up);
        d->cbMatchCase->setChecked(c.matchCase);
        d->cbWholeWord->setChecked(c.wholeWord);
        d->bnFindNext->click();
        if (c.found < 0) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].text, QStringLiteral("\"eins\" wurde nicht gefunden."));
            EXPECT_EQ(SelStart(), c.from); // the cursor stays
        } else {
            EXPECT_TRUE(Boxes.empty());
            EXPECT_EQ(SelStart(), c.found);
            EXPECT_EQ(Selected().toLower(), QStringLiteral("eins"));
        }
    }

    // F3 repeats the last search with its options (down, any case, any word).
    d->rbDown->setChecked(true);
    d->cbMatchCase->setChecked(false);
    d->cbWholeWord->setChecked(false);
    CursorAt(0);
    d->bnFindNext->click();
    EXPECT_EQ(SelStart(), 0);
    d->hide();
    Boxes.clear();
    for (int expected : {5, 12, 17, 22}) {
        Ed->SearchFindNext1->trigger();
        EXPECT_EQ(SelStart(), expected);
    }
    EXPECT_TRUE(Boxes.empty());
    Ed->SearchFindNext1->trigger();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(SelStart(), 22);

    // "Ersten suchen" finds from the top, then goes on from there.
    Boxes.clear();
    Ed->SearchFindFirst1->trigger();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edFind->text(), QStringLiteral("EINS")); // the selection is offered
    d->edFind->setText(QStringLiteral("eins"));
    d->bnFindNext->click();
    EXPECT_EQ(SelStart(), 0);
    d->bnFindNext->click();
    EXPECT_EQ(SelStart(), 5);
    EXPECT_TRUE(Boxes.empty());
    d->bnCancel->click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(EditSearch, FindNextWithoutSearchOpensTheDialog)
{
    Ed->mEdit->setPlainText(QStringLiteral("abc"));
    Ed->SearchFindNext1->trigger();
    ASSERT_NE(Ed->FindDialog, nullptr);
    EXPECT_TRUE(Ed->FindDialog->isVisible());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(EditSearch, ReplaceOneAndAll)
{
    Ed->mEdit->setPlainText(QStringLiteral("rot Rot rote rot"));
    Ed->SearchReplace1->trigger();
    Tf_SearchDialog* d = Ed->ReplaceDialog;
    ASSERT_NE(d, nullptr);
    // Its starting state: down, replace and replace all offered, no question.
    EXPECT_TRUE(d->rbDown->isChecked());
    EXPECT_FALSE(d->cbPrompt->isChecked());
    EXPECT_EQ(d->bnReplace->text(), QStringLiteral("&Ersetzen"));
    EXPECT_EQ(d->bnReplaceAll->text(), QStringLiteral("A&lle ersetzen"));
    d->edFind->setText(QStringLiteral("rot"));
    EXPECT_TRUE(d->bnReplace->isEnabled());
    EXPECT_TRUE(d->bnReplaceAll->isEnabled());
    d->edReplace->setText(QStringLiteral("blau"));
    d->cbMatchCase->setChecked(true);
    d->cbWholeWord->setChecked(true);

    // First press finds, the next replaces and moves to the next match.
    CursorAt(0);
    d->bnReplace->click();
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("rot Rot rote rot"));
    EXPECT_EQ(SelStart(), 0);
    d->bnReplace->click();
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("blau Rot rote rot"));
    EXPECT_EQ(SelStart(), 14);
    EXPECT_EQ(Selected(), QStringLiteral("rot"));
    EXPECT_TRUE(Boxes.empty());
    d->bnReplace->click();
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("blau Rot rote blau"));
    ASSERT_EQ(Boxes.size(), 1u); // no further match
    EXPECT_EQ(Boxes[0].text, QStringLiteral("\"rot\" wurde nicht gefunden."));

    // All: the count depends on the options; one undo step takes it back.
    const struct {
        const char* find;
        bool matchCase, wholeWord;
        int count;
        const char* after;
    } cases[] = {
        {"rot", false, false, 2, "blau gelb gelbe blau"},
        {"ROT", true, false, 0, "blau Rot rote blau"},
        {"rot", false, true, 1, "blau gelb rote blau"},
    };
    d->edReplace->setText(QStringLiteral("gelb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        d->edFind->setText(QString::fromUtf8(c.find));
        d->cbMatchCase->setChecked(c.matchCase);
        d->cbWholeWord->setChecked(c.wholeWord);
        Boxes.clear();
        CursorAt(10); // all means the whole text, not from the cursor on
        EXPECT_EQ(Ed->ReplaceAll(d->Options(), true), c.count);
        EXPECT_EQ(Ed->mEdit->toPlainText(), QString::fromUtf8(c.after));
        EXPECT_EQ(Boxes.size(), c.count == 0 ? 1u : 0u);
        if (c.count > 0) {
            Ed->mEdit->undo();
            EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("blau Rot rote blau"));
        }
    }
    // The button does the same.
    d->edFind->setText(QStringLiteral("blau"));
    d->cbMatchCase->setChecked(false);
    d->cbWholeWord->setChecked(false);
    d->bnReplaceAll->click();
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("gelb Rot rote gelb"));
}

TEST_F(EditSearch, PromptOnReplaceAnswers)
{
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<QString> asked;
    std::vector<int> at;
    TzScopedHandler h(Tz_SetMessageHandler, [&](const TzMessageRequest& r) {
        asked.push_back(r.text);
        at.push_back(SelStart());
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected box " << r.text.toStdString();
            return QMessageBox::Cancel;
        }
        const auto a = answers.front();
        answers.pop_front();
        return a;
    });
    Ed->mEdit->setPlainText(QStringLiteral("a a a a"));
    Ed->SearchReplace1->trigger();
    Tf_SearchDialog* d = Ed->ReplaceDialog;
    d->edFind->setText(QStringLiteral("a"));
    d->edReplace->setText(QStringLiteral("b"));
    d->cbPrompt->setChecked(true);

    // All, answered yes, no, yes, cancel: the place in question is selected each time.
    answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel};
    EXPECT_EQ(Ed->ReplaceAll(d->Options(), true), 2);
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("b a b a"));
    EXPECT_EQ(at, (std::vector<int>{0, 2, 4, 6}));
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], QStringLiteral("Diese Stelle durch \"b\" ersetzen?"));

    // One: no leaves the text and moves on; yes replaces.
    asked.clear();
    at.clear();
    CursorAt(0);
    d->bnReplace->click(); // finds "a" at 2 without asking
    EXPECT_TRUE(asked.empty());
    answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Ok};
    d->bnReplace->click();
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("b a b a"));
    EXPECT_EQ(SelStart(), 6);
    d->bnReplace->click();
    EXPECT_EQ(Ed->mEdit->toPlainText(), QStringLiteral("b a b b"));
    EXPECT_EQ(at, (std::vector<int>{2, 6, 7})); // the last box: no further "a"
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], QStringLiteral("\"a\" wurde nicht gefunden."));
    EXPECT_TRUE(answers.empty());
}

} // namespace
