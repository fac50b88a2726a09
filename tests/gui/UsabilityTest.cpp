// What a user meets first on the main window: the password field's stars, fields
// named for screen readers, a smallest size at which nothing covers anything, the
// placement that comes back where it was, and the options dialog's texts and frame.
#include "GuiTestEnv.h"

#include "QuenfallMain.h"
#include "QuenfallOptions.h"
#include "RemotePane.h"
#include "TzAlignPanel.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

QString AccName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Text of the label a field is related to (how mask boxes are named on Linux).
QString LabelOf(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QStringLiteral("<none>");
    const auto rel = iface->relations(QAccessible::Label);
    return rel.isEmpty() ? QStringLiteral("<no label>") : rel.front().first->text(QAccessible::Name);
}

// The rectangle of w in the coordinates of the window.
QRect InWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

} // namespace

using Usability = GuiTest;

TEST_F(Usability, PasswordShowsOneStarPerCharacterUpToHundred)
{
    Tf_QuenfallMain w;
    w.edPassword->setText(QStringLiteral("geheim"));
    EXPECT_EQ(w.edPassword->displayText(), QStringLiteral("******"));
    EXPECT_EQ(w.edPassword->text(), QStringLiteral("geheim"));
    w.edPassword->clear();
    // Typed as 120 separate key presses, so the limit is met in the middle of typing and the last
    // 20 keys must change nothing. The clear() before keeps "geheim" from taking six of the
    // hundred places.
    QTest::keyClicks(w.edPassword, QString(120, QLatin1Char('x')));
    EXPECT_EQ(w.edPassword->text().size(), 100);
    EXPECT_EQ(w.edPassword->displayText(), QString(100, QLatin1Char('*')));
}

TEST_F(Usability, FieldsCarryTheirLabelsAndButtonsTheirCaptions)
{
    Tf_QuenfallMain w;
    // The second value is the label's text with its colon. Two fields are both called "Ordner:",
    // which is why failures print the object name.
    const std::pair<QLineEdit*, const char*> fields[] = {{w.edFTPHost, "Server:"},
                                                         {w.edUserID, "Benutzer:"},
                                                         {w.edPassword, "Kennwort:"},
                                                         {w.edCurDir, "Ordner:"},
                                                         {w.edCompDir, "Ordner:"}};
    for (const auto& [field, label] : fields) {
        // The name is the label without its last character: "Server:" must be read as "Server",
        // while the relation still leads to "Server:".
        EXPECT_EQ(AccName(field), QString::fromUtf8(label).chopped(1)) << field->objectName().toStdString();
        EXPECT_EQ(LabelOf(field), QString::fromUtf8(label)) << field->objectName().toStdString();
    }
    // For an editable combo box the two facts sit on different widgets: the label relation on the
    // box, the name on the line edit inside it.
    for (QComboBox* box : {w.edServerFilter, w.edCompFilter}) {
        EXPECT_EQ(LabelOf(box), QStringLiteral("Maske:")) << box->objectName().toStdString();
        EXPECT_EQ(AccName(box->lineEdit()), QStringLiteral("Maske")) << box->objectName().toStdString();
    }
    for (QPushButton* b : {w.bnSelect, w.btConnect, w.btInterrupt, w.bnUpload, w.bnDownload, w.bnAbort})
        EXPECT_EQ(AccName(b), b->text());
    EXPECT_EQ(AccName(w.lbHosts), QStringLiteral("Server"));
}

TEST_F(Usability, AtTheSmallestSizeEveryControlStaysUsable)
{
    Tf_QuenfallMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Asks for less than the window allows, so that it stops at its minimum. The two strict
    // comparisons below show that 640 x 420 was refused; had it been accepted, the later checks
    // would not run at the smallest size.
    w.resize(640, 420);
    QCoreApplication::processEvents();
    ASSERT_GT(w.width(), 640);
    ASSERT_GT(w.height(), 420);
    EXPECT_EQ(w.size(), w.minimumSize());

    // Runs on the same window in three states; the text passed in names the state in a failure
    // message. Events are processed first so that pending layout and resize work is done before
    // positions are read.
    const auto check = [&](const char* when) {
        QCoreApplication::processEvents();
        // The top bar: every control inside the window.
        for (QWidget* c : w.pnFuncMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_LE(c->x() + c->width(), w.pnFuncMain->width()) << when << " " << c->objectName().toStdString();
        // The transfer bar: the info text beside, not over, the buttons and the type box.
        for (QWidget* c : {static_cast<QWidget*>(w.bnUpload), static_cast<QWidget*>(w.bnDownload),
                           static_cast<QWidget*>(w.bnAbort), static_cast<QWidget*>(w.cbTransferType)})
            EXPECT_FALSE(InWindow(c).intersects(InWindow(w.pnServerFileInfo)))
                << when << " " << c->objectName().toStdString();
        // Both right edges are taken in window coordinates, so they compare directly whatever the
        // parents of the two widgets are.
        EXPECT_LE(InWindow(w.PnX).right(), InWindow(w.pnFunc).right()) << when;
        // Both name columns keep room.
        for (TzHeaderGrid* g : {w.sgServerFiles, w.sgHomeFiles})
            EXPECT_GE(g->ColWidth(0), 120) << when << " " << g->objectName().toStdString();
        // The lists show a few rows.
        for (QWidget* list : {static_cast<QWidget*>(w.lbDirectory), static_cast<QWidget*>(w.lbFiles),
                              static_cast<QWidget*>(w.lbHomeFiles), static_cast<QWidget*>(w.TVDir)})
            EXPECT_GE(list->height(), 60) << when << " " << list->objectName().toStdString();
    };
    check("smallest");
    w.mnu_ConInfo->trigger(); // the log takes its room from the panes
    check("with log");
    // Triggered a second time to take the log away again, so the dragging starts from the same
    // state as the first check.
    w.mnu_ConInfo->trigger();

    // Dragging the splitters as far as they go takes no room from the right side.
    for (QWidget* splitter : {static_cast<QWidget*>(w.Splitter1), static_cast<QWidget*>(w.Splitter2)}) {
        // In the splitter's own coordinates, near its left edge. The drag goes from (2, 10) to
        // (602, 10), far beyond the splitter itself.
        const QPoint start(2, 10);
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        // A move that belongs to a drag names no button of its own but carries the left one among
        // the buttons held down. The event is built by hand to say exactly that, with local and
        // global positions that agree.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(600, 0)),
                         QPointF(splitter->mapToGlobal(start + QPoint(600, 0))), Qt::NoButton, Qt::LeftButton, {});
        // sendEvent delivers at once, so the move has been handled before the release follows.
        QCoreApplication::sendEvent(splitter, &move);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, start + QPoint(600, 0));
    }
    // The drag must not have pushed the window wider either; otherwise the last check would
    // measure a larger window than the first.
    EXPECT_EQ(w.size(), w.minimumSize());
    check("after dragging");
}

TEST_F(Usability, ColumnWidthsWiderThanTheScreenGiveWay)
{
    // Both widths have to be in the settings before the window is constructed, as the window is to
    // start with them.
    WriteIni("Optionen", "PanelBreite", "100000");
    WriteIni("Optionen", "pnHosts", "100000");
    Tf_QuenfallMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    // The limit is the larger of the two numbers: 1920 on a screen 1920 wide, but 1007 on one that
    // is only 800 wide.
    EXPECT_LE(w.minimumWidth(), std::max(screen.width(), 1007));
    // The stored widths give way, but not without end: the panel keeps its own minimum and the
    // name column its 120 pixels.
    EXPECT_GE(w.Panel1->width(), w.Panel1->minimumWidth());
    EXPECT_GE(w.sgServerFiles->ColWidth(0), 120);
}

TEST_F(Usability, PlacementComesBackUnchanged)
{
    const QRect placed(123, 77, 950, 640);
    {
        // The window lives in a block of its own, so it is gone before the stored placement is
        // read.
        Tf_QuenfallMain w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.setGeometry(placed);
        QCoreApplication::processEvents();
        // The placement has to be exact before it can be compared with the stored text; a window
        // moved or resized by the platform ends the test here.
        ASSERT_EQ(w.geometry(), placed);
    }
    // Stored as left, top, right and bottom, not as a size: 123 + 950 = 1073 and 77 + 640 = 717.
    // These edges lie one past QRect::right() and bottom(), which would give 1072 and 716.
    EXPECT_EQ(Ini("WinPos", "FTPMain"), "123^77^1073^717^1^");
    // Two more rounds of restoring and closing: an offset added on each start or exit, such as the
    // height of a title bar, would add up and show in the second run or in the text compared
    // afterwards.
    for (int run = 0; run < 2; ++run) {
        Tf_QuenfallMain w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.geometry(), placed) << run;
    }
    EXPECT_EQ(Ini("WinPos", "FTPMain"), "123^77^1073^717^1^");
}

TEST_F(Usability, OptionsDialogShowsWholeTextsAndNoMinMaxButtons)
{
    Tf_QuenfallOptions d;
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QWidget* page : {d.Rueckfragen, d.Internet, d.AkustischeSignale, d.Firewall, d.Programmstart}) {
        d.nb1->setCurrentWidget(page);
        QCoreApplication::processEvents();
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
                continue;
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
            EXPECT_LE(b->x() + b->width(), page->width()) << b->objectName().toStdString();
        }
    }
    EXPECT_EQ(d.cbDoAskServerUpload->text(),
              QStringLiteral("Rückfragen bei Serverupload, wenn Datei dort bereits existiert"));
    // The buttons stay inside the dialog, "&Ok" at the right.
    EXPECT_LE(d.bnOK->x() + d.bnOK->width(), d.width());
    EXPECT_GT(d.bnOK->x(), d.bnCancel->x());
}

TEST_F(Usability, VisibleTextsAreSpeltInFull)
{
    // Every caption of the window, its menus and the options dialog.
    Tf_QuenfallMain w;
    Tf_QuenfallOptions d;
    QStringList texts;
    for (QWidget* top : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&d)}) {
        for (QLabel* l : top->findChildren<QLabel*>())
            texts << l->text();
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            texts << b->text();
        for (QAction* a : top->findChildren<QAction*>())
            texts << a->text();
    }
    for (const char* wrong : {"Nicht verbund.", "umbenenen", "Beendiung", "beinm", "Rückfragen  bei"})
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(QString::fromUtf8(wrong))) << t.toStdString();
    EXPECT_EQ(w.pnServerFileInfo->text(), QStringLiteral("Nicht verbunden."));
    EXPECT_EQ(d.cbSoundOut->text(), QStringLiteral("Signalton nach Beendigung des Uploads"));
    EXPECT_EQ(w.mnu_RenFileOnServer->text(), QStringLiteral("Aktuelle Datei auf Server umbenennen..."));
    // The label beside the transfer bar shows its whole text.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_GE(w.pnServerFileInfo->width(),
              w.pnServerFileInfo->fontMetrics().horizontalAdvance(w.pnServerFileInfo->text()));

    // An input box with a short prompt is wide enough for its title and the title bar's
    // buttons.
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Neues Verzeichnis auf Server"));
    box.setLabelText(QStringLiteral("Name:"));
    box.setTextValue(QString());
    const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
    EXPECT_LT(box.sizeHint().width(), titleWidth + 100); // what cut the title
    Tz_FitTitle(box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_GE(box.width(), titleWidth + 100);
}

// Enter in "Kennwort" connects as "Verbinden" does; Enter on a focused button presses it.
TEST_F(Usability, EnterInThePasswordConnectsAndPressesFocusedButtons)
{
    WriteIni("Optionen", "InternetQuestion", "0");
    Tf_QuenfallMain w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // A port that cannot be: "Verbinden" answers with its message and sends nothing.
    w.edFTPHost->setText(QStringLiteral("127.0.0.1:0"));
    w.edUserID->setText(QStringLiteral("bob"));
    w.RemotePane->OnlineTimerTimer();
    ASSERT_TRUE(w.btConnect->isEnabled());
    w.edPassword->setFocus();
    QTest::keyClick(w.edPassword, Qt::Key_Return);
    ASSERT_EQ(Boxes.size(), 1u);
    Boxes.clear();

    w.btConnect->setFocus();
    QTest::keyClick(w.btConnect, Qt::Key_Return);
    EXPECT_EQ(Boxes.size(), 1u);

    int dialogs = 0;
    ModalAnswer = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    w.bnSelect->setFocus();
    QTest::keyClick(w.bnSelect, Qt::Key_Enter);
    EXPECT_EQ(dialogs, 1);

    // The "*.*" button beside the remote mask box, a tool button.
    w.edServerFilter->setCurrentText(QStringLiteral("*.txt"));
    w.sAllServer->setFocus();
    QTest::keyClick(w.sAllServer, Qt::Key_Return);
    EXPECT_EQ(w.edServerFilter->currentText(), QStringLiteral("*.*"));
}

// The icon buttons beside the folder and mask fields explain themselves and are named
// for screen readers.
TEST_F(Usability, IconButtonsHaveTooltipsAndNames)
{
    Tf_QuenfallMain w;
    const struct {
        QToolButton* button;
        const char* name;
    } buttons[] = {{w.bnPrevDir, "Übergeordnetes Verzeichnis"},
                   {w.bnGetFolder, "Verzeichnis auswählen"},
                   {w.sAllServer, "Alle Dateien auf dem Server anzeigen"},
                   {w.sAllHome, "Alle Dateien auf dem Computer anzeigen"}};
    for (const auto& b : buttons) {
        EXPECT_FALSE(b.button->toolTip().isEmpty()) << b.name;
        EXPECT_EQ(AccName(b.button), QString::fromUtf8(b.name));
    }
}
