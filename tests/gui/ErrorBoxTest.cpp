// Errors that a handler lets through end in one box: caption "Quenfall", the text
// with a full stop, OK to go on, Cancel to end the program.
#include "GuiTestEnv.h"

#include "IdException.h"

#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace {

// An object whose event handler fails the way a handler of the window can.
class Failing : public QObject {
public:
    std::function<void()> Throw;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            Throw();
        return QObject::event(e);
    }
};

} // namespace

TEST(ErrorText, FullStopAddedWhenMissing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Login incorrect", "Login incorrect."},
        {"Datei nicht gefunden.", "Datei nicht gefunden."},
        {"No such file\n", "No such file."}, // a server reply ends with a line feed
        {"Line one\nLine two.\n", "Line one\nLine two."},
        {"Abbruch!", "Abbruch!."},
        {"", "Unbekannter Fehler."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Qf_ErrorText(QString::fromUtf8(in)).toStdString(), out) << in;
}

using ErrorBox = GuiTest;

TEST_F(ErrorBox, EngineErrorFromAHandlerShowsTheBoxAndGoesOn)
{
    Failing obj;
    obj.Throw = [] { throw EIdReplyRFCError(550, "Permission denied\n"); };
    QEvent ev(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&obj, &ev));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].title, QStringLiteral("Quenfall"));
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Permission denied."));
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(QfApplication::TerminateRequested());
}

TEST_F(ErrorBox, FailingTimerSlotInARunningLoopDoesNotEndTheLoop)
{
    QEventLoop loop;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks < 3)
            throw std::runtime_error("Zeitgeber kaputt");
        timer.stop();
        loop.exit(7);
    });
    timer.start();
    EXPECT_EQ(loop.exec(), 7);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].text, QStringLiteral("Zeitgeber kaputt."));
}

TEST_F(ErrorBox, CancelEndsTheRunningLoops)
{
    BoxAnswer = QMessageBox::Cancel;
    Failing obj;
    obj.Throw = [] { throw 42; }; // not even an exception class
    QEventLoop loop;
    QCoreApplication::postEvent(&obj, new QEvent(QEvent::User));
    QTimer::singleShot(20000, &loop, [&] { loop.exit(99); }); // safety net, never expected
    EXPECT_EQ(loop.exec(), 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Unbekannter Fehler."));
    EXPECT_TRUE(QfApplication::TerminateRequested());
}
