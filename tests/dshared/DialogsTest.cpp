/*
 * Runs the message and input dialogs with a scripted handler in place of the user, and checks what
 * they answer when none is set. A TzScopedHandler installs a lambda through the setter it is given
 * and puts the earlier state back at the end of its block. The braces in these tests therefore
 * decide how long an answer applies, and calls placed after a block meet the state from before it.
 */
#include "TzGuiApp.h"

#include "Tz_dialogs.h"

#include <gtest/gtest.h>

namespace {

class TzDialogs : public ::testing::Test {
protected:
    void SetUp() override { TzTestApp(); }
};

TEST_F(TzDialogs, HandlerAnswersAndIsRestoredAfterItsScope)
{
    // Declared outside the handler's block: the lambda appends to it by reference, and the checks
    // read it after the handler is gone.
    std::vector<TzMessageRequest> asked;
    {
        TzScopedHandler answer(Tz_SetMessageHandler, [&](const TzMessageRequest& r) {
            asked.push_back(r);
            return QMessageBox::Yes;
        });
        EXPECT_EQ(Tz_Question(nullptr, "Löschen", "Datei löschen?"), QMessageBox::Yes);
        Tz_ShowMessage("Fertig");
        {
            TzScopedHandler inner(Tz_SetMessageHandler, [](const TzMessageRequest&) { return QMessageBox::No; });
            EXPECT_EQ(Tz_Question(nullptr, "T", "?"), QMessageBox::No);
        }
        EXPECT_EQ(Tz_Question(nullptr, "T", "again"), QMessageBox::Yes);
    }
    // Four requests were made in the block; the one in the inner scope went to the inner handler
    // alone.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].title, QString::fromUtf8("Löschen"));
    EXPECT_EQ(asked[0].icon, QMessageBox::Question);
    EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked[1].text, "Fertig");
    EXPECT_EQ(asked[1].buttons, QMessageBox::Ok);
    // Without a handler on the offscreen platform nothing blocks, and the answer is
    // the cautious one.
    EXPECT_EQ(Tz_Question(nullptr, "T", "Überschreiben?"), QMessageBox::No);
    // The caller's default button is Ok, yet Cancel comes back: the cautious answer outranks the
    // default.
    EXPECT_EQ(Tz_Question(nullptr, "T", "?", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok),
              QMessageBox::Cancel);
}

TEST_F(TzDialogs, InputQueryChangesTheValueOnlyOnOk)
{
    QString value = "alt.txt";
    {
        TzScopedHandler answer(Tz_SetInputHandler, [](TzInputRequest& r) {
            r.value = "neu.txt";
            return false;
        });
        EXPECT_FALSE(Tz_InputQuery(nullptr, "Umbenennen", "Neuer Name:", value));
        EXPECT_EQ(value, "alt.txt");
    }
    {
        TzScopedHandler answer(Tz_SetInputHandler, [](TzInputRequest& r) {
            EXPECT_EQ(r.value, "alt.txt");
            r.value = "neu.txt";
            return true;
        });
        EXPECT_TRUE(Tz_InputQuery(nullptr, "Umbenennen", "Neuer Name:", value));
        EXPECT_EQ(value, "neu.txt");
    }
    // With no handler set the query ends as if cancelled.
    EXPECT_FALSE(Tz_InputQuery(nullptr, "Umbenennen", "Neuer Name:", value));
    EXPECT_EQ(value, "neu.txt");
}

} // namespace
