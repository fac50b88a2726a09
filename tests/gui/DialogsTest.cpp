// The options dialog, the internet-access question and the about box.
#include "GuiTestEnv.h"

#include "AboutBox.h"
#include "InternetQuestion.h"
#include "QuenfallMain.h"
#include "QuenfallOptions.h"
#include "Tz_hosts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Without a recursive flag findItems looks at top-level nodes only, which is where the pages are
// listed. The tree keeps ownership of the item; an unknown caption gives null.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& caption)
{
    const auto found = tree->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

using Options = GuiTest;

TEST_F(Options, FirstOpeningShowsSoundPageAndClosingWritesNothing)
{
    Tf_QuenfallMain w;
    int opened = 0;
    // ModalAnswer plays the user: it gets the dialog in place of a person and its return value is
    // the dialog's answer. The checks sit inside it, so "opened" is needed to prove that they ran
    // at all.
    ModalAnswer = [&](QDialog& d) {
        // The cast to a reference throws if another dialog was opened, so the checks never run on
        // the wrong one.
        auto& dlg = dynamic_cast<Tf_QuenfallOptions&>(d);
        ++opened;
        EXPECT_EQ(dlg.objectName(), QStringLiteral("f_QuenfallOptions"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Optionen..."));
        // The sound page is in front although no node is selected; it is the starting page as long
        // as no last page has been stored.
        EXPECT_TRUE(dlg.TreeView1->selectedItems().isEmpty());
        EXPECT_EQ(dlg.nb1->currentWidget(), dlg.AkustischeSignale);
        EXPECT_TRUE(dlg.cbSoundIn->isChecked());
        EXPECT_TRUE(dlg.cbSoundOut->isChecked());
        EXPECT_TRUE(dlg.cbPassiv->isChecked());
        EXPECT_EQ(dlg.cbProxyType->currentText(), QStringLiteral("Ohne"));
        EXPECT_TRUE(dlg.rbLastFile->isChecked());
        EXPECT_FALSE(dlg.edLoadFile->isEnabled());
        EXPECT_FALSE(dlg.bnHelp->isVisible());
        // Mirrored: "&Ok" at the right, then "&Abbrechen" to its left.
        EXPECT_GT(dlg.bnOK->x(), dlg.bnCancel->x());
        // The right edge of the OK button lies 8 pixels inside the dialog.
        EXPECT_EQ(dlg.bnOK->x() + dlg.bnOK->width(), dlg.width() - 8);
        QStringList nodes;
        for (int i = 0; i < dlg.TreeView1->topLevelItemCount(); ++i)
            nodes << dlg.TreeView1->topLevelItem(i)->text(0);
        EXPECT_EQ(nodes, (QStringList{"Akustische Signale", "Firewall", "Internet", "Proxy", "Rückfragen"}));
        QStringList kinds;
        for (int i = 0; i < dlg.cbProxyType->count(); ++i)
            kinds << dlg.cbProxyType->itemText(i);
        // The order matters, because the position in this list is what gets stored as ProxyType.
        // "HttpProxyWithFtp" is number 8, counted from 0; a kind inserted before it would change
        // the meaning of settings already saved.
        EXPECT_EQ(kinds, (QStringList{"Ohne", "UserSite", "Site", "Open", "UserPass", "Transparentpassword",
                                      "UserHostFireWallID", "NovellBorder", "HttpProxyWithFtp", "CustomProxy"}));
        QTest::mouseClick(dlg.bnCancel, Qt::LeftButton);
        return dlg.result();
    };
    w.Optionen2->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Ini("Options", "LastOption"), "<none>");
}

TEST_F(Options, TreeNodesNameThePages)
{
    Tf_QuenfallOptions dlg;
    const std::pair<const char*, QWidget*> pages[] = {{"Internet", dlg.Internet},
                                                      {"Akustische Signale", dlg.AkustischeSignale},
                                                      {"Proxy", dlg.Proxy},
                                                      {"Firewall", dlg.Firewall},
                                                      {"Rückfragen", dlg.Rueckfragen}};
    for (const auto& [caption, page] : pages) {
        // The captions are narrow UTF-8 literals, and the "ü" in "Rückfragen" must be decoded as
        // such for the exact match in Node to succeed.
        dlg.TreeView1->setCurrentItem(Node(dlg.TreeView1, QString::fromUtf8(caption)));
        EXPECT_EQ(dlg.nb1->currentWidget(), page) << caption;
    }
    EXPECT_TRUE(dlg.nb1->tabBar()->isHidden());
}

// Follows the settings all the way round: from the controls to the ini file and the global
// variables on OK, then into a newly made dialog. A new setting has to be handled at each of these
// stations.
TEST_F(Options, OkStoresEverySettingAndReopeningShowsIt)
{
    Tf_QuenfallMain w;
    ModalAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<Tf_QuenfallOptions&>(d);
        dlg.TreeView1->setCurrentItem(Node(dlg.TreeView1, QStringLiteral("Rückfragen")));
        EXPECT_EQ(dlg.nb1->currentWidget(), dlg.Rueckfragen);
        dlg.cbDoAskServerUpload->setChecked(true);
        dlg.cbSoundIn->setChecked(false);
        dlg.cbPassiv->setChecked(false);
        dlg.cbInternetQuestion->setChecked(false);
        dlg.cbCheckOnlineStatus->setChecked(false);
        dlg.cbProxyType->setCurrentIndex(8);
        dlg.edHost->setText(QStringLiteral("proxy.example"));
        // The port is kept as text throughout: "80x" reaches the ini file and ProxyPort unchanged,
        // with no conversion to a number.
        dlg.edPort->setText(QStringLiteral("80x"));
        dlg.edUsername->setText(QStringLiteral("pu"));
        dlg.edPassword->setText(QStringLiteral("Geheim#42"));
        QTest::mouseClick(dlg.bnOK, Qt::LeftButton);
        return dlg.result();
    };
    w.Optionen2Click();

    // The page is remembered by its caption and not by an index, so renaming a node loses the page
    // stored under the old name.
    EXPECT_EQ(Ini("Options", "LastOption"), "Rückfragen");
    // This marker stands in the place of a file name while the "last file" choice is on, which is
    // the default and was not touched here.
    EXPECT_EQ(Ini("Start", "Loadfile"), "#LastFile#");
    // The key is named differently from its checkbox and variable: cbDoAskServerUpload and
    // DoAskServerUpload belong to AskServerOverwrite.
    EXPECT_EQ(Ini("Optionen", "AskServerOverwrite"), "1");
    EXPECT_EQ(Ini("Optionen", "SoundIn"), "0");
    // SoundOut was not changed above, yet it is written: OK stores the untouched settings too.
    EXPECT_EQ(Ini("Optionen", "SoundOut"), "1");
    EXPECT_EQ(Ini("Optionen", "UsePassivMode"), "0");
    EXPECT_EQ(Ini("Optionen", "InternetQuestion"), "0");
    EXPECT_EQ(Ini("Internet", "CheckOnlineStatus"), "0");
    EXPECT_EQ(Ini("Optionen", "ProxyType"), "8");
    EXPECT_EQ(Ini("Optionen", "ProxyHost"), "proxy.example");
    EXPECT_EQ(Ini("Optionen", "ProxyPort"), "80x");
    EXPECT_EQ(Ini("Optionen", "ProxyUserName"), "pu");
    // The password is never stored as typed.
    EXPECT_NE(Ini("Optionen", "ProxyPassword"), "Geheim#42");
    // Searches the whole ini text, so the password may not turn up under some other key either.
    EXPECT_EQ(IniText().find("Geheim#42"), std::string::npos);
    // The stored form must be reversible with the same key, since a reopened dialog shows the
    // password again.
    EXPECT_EQ(UNKRYPT(Ini("Optionen", "ProxyPassword"), Tz_ScrambleKey()), "Geheim#42");
    // The values take effect at once.
    EXPECT_TRUE(DoAskServerUpload);
    EXPECT_FALSE(SoundIn);
    EXPECT_FALSE(UsePassivMode);
    EXPECT_FALSE(InternetQuestion);
    EXPECT_FALSE(CheckOnlineStatus);
    EXPECT_EQ(ProxyType, 8);
    EXPECT_EQ(ProxyPort, "80x");
    EXPECT_EQ(ProxyPassword, "Geheim#42");

    Tf_QuenfallOptions again;
    // Stops the test here if nothing is selected, because front() on an empty list is undefined.
    // Unlike at the first opening, the stored caption now selects its node.
    ASSERT_EQ(again.TreeView1->selectedItems().size(), 1);
    EXPECT_EQ(again.TreeView1->selectedItems().front()->text(0), QStringLiteral("Rückfragen"));
    EXPECT_EQ(again.nb1->currentWidget(), again.Rueckfragen);
    EXPECT_EQ(again.edPassword->text(), QStringLiteral("Geheim#42"));
    EXPECT_EQ(again.cbProxyType->currentIndex(), 8);
    EXPECT_FALSE(again.cbPassiv->isChecked());
}

// The last page is remembered even on Cancel, while the edited host is dropped. Loadfile is looked
// at as well because OK writes it without any change by the user, so its absence shows that
// nothing was saved.
TEST_F(Options, CancelWritesOnlyTheLastPage)
{
    Tf_QuenfallOptions dlg;
    dlg.TreeView1->setCurrentItem(Node(dlg.TreeView1, QStringLiteral("Proxy")));
    dlg.edHost->setText(QStringLiteral("ignored"));
    QTest::mouseClick(dlg.bnCancel, Qt::LeftButton);
    EXPECT_EQ(Ini("Options", "LastOption"), "Proxy");
    EXPECT_EQ(Ini("Optionen", "ProxyHost"), "<none>");
    EXPECT_EQ(Ini("Start", "Loadfile"), "<none>");
}

using InternetQuestionBox = GuiTest;

// The tick has the opposite sense to the stored value: ticked means "do not show again" and writes
// "0". In the options dialog the box of the same name writes "0" when it is not ticked.
TEST_F(InternetQuestionBox, TickedBoxSwitchesTheQuestionOff)
{
    // Set by hand so that the change to false below can only come from the dialog.
    InternetQuestion = true;
    Tf_InternetQuestion q;
    EXPECT_EQ(q.windowTitle(), QStringLiteral("Internetzugang"));
    EXPECT_TRUE(q.rbDFUE->isChecked());
    EXPECT_FALSE(q.rbLAN->isChecked());
    EXPECT_TRUE(q.rbDFUE->font().bold());
    EXPECT_EQ(q.rbDFUE->text(), QStringLiteral("Internetverbindung über DFÜ-Zugang herstellen"));
    EXPECT_EQ(q.rbLAN->text(), QStringLiteral("Internetverbindung über LAN, PROXY oder sonstige herstellen"));
    EXPECT_EQ(q.cbInternetQuestion->text(), QStringLiteral("Diesen Dialog nicht mehr anzeigen"));
    EXPECT_GT(q.bnOk->x(), q.bnCancel->x());
    q.cbInternetQuestion->setChecked(true);
    // The dialog is never run modally here; the click alone sets the result and stores the
    // setting.
    QTest::mouseClick(q.bnOk, Qt::LeftButton);
    EXPECT_EQ(q.result(), QDialog::Accepted);
    EXPECT_EQ(Ini("Optionen", "InternetQuestion"), "0");
    EXPECT_FALSE(InternetQuestion);
}

// Without the tick the key is not written at all, not even as "1". The chosen kind of access is
// left in the radio buttons, where it can be read after the dialog has closed.
TEST_F(InternetQuestionBox, OkWithoutTheTickWritesNothing)
{
    InternetQuestion = true;
    Tf_InternetQuestion q;
    q.rbLAN->setChecked(true);
    QTest::mouseClick(q.bnOk, Qt::LeftButton);
    EXPECT_EQ(Ini("Optionen", "InternetQuestion"), "<none>");
    EXPECT_TRUE(InternetQuestion);
    EXPECT_TRUE(q.rbLAN->isChecked());
}

using About = GuiTest;

TEST_F(About, ShowsNameVersionAndBuildDate)
{
    Tf_QuenfallMain w;
    bool shown = false;
    ModalAnswer = [&](QDialog& d) {
        shown = true;
        QStringList texts;
        // findChildren goes through all levels, so the test does not depend on how the labels are
        // nested or ordered.
        for (QLabel* l : d.findChildren<QLabel*>())
            texts << l->text();
        // The separator keeps neighbouring labels apart, so a match cannot be pieced together from
        // the end of one and the start of the next.
        const QString all = texts.join('|');
        EXPECT_TRUE(all.contains(QStringLiteral("Quenfall"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("5.1"))) << all.toStdString();
        EXPECT_TRUE(all.contains(Tf_QuenfallInfo::BuildDate())) << all.toStdString();
        return int(QDialog::Accepted);
    };
    w.Info2->trigger();
    EXPECT_TRUE(shown);
    // Needed besides the search above, because an empty string is contained in every text. Parsing
    // fails for an empty date, another format or an impossible day such as 31.02.
    EXPECT_TRUE(QDate::fromString(Tf_QuenfallInfo::BuildDate(), QStringLiteral("dd.MM.yyyy")).isValid());
}
