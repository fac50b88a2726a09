// Fixture of the tests that drive the main window against a server: the window with
// short timeouts and no internet question, and the connection fields filled in.
#pragma once

#include "GuiTestEnv.h"
#include "QuenfallMain.h"
#include "ScriptedFtpServer.h"

#include "IdFTP.h"

#include <QLineEdit>

#include <cstdint>
#include <memory>
#include <string>

class MainWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        WriteIni("Optionen", "InternetQuestion", "0");
        W = std::make_unique<Tf_QuenfallMain>();
        W->IdFTP1->ReadTimeout = 8000;
        W->IdFTP1->TransferTimeout = 8000;
    }
    void TearDown() override
    {
        W.reset();
        GuiTest::TearDown();
    }
    void Fields(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                const std::string& folder = "/")
    {
        W->edFTPHost->setText(QString::fromStdString(host + ":" + std::to_string(port)));
        W->edUserID->setText(QString::fromStdString(user));
        W->edPassword->setText(QString::fromStdString(password));
        W->edCurDir->setText(QString::fromStdString(folder));
    }
    // The scripted folder listing after a login: CWD, PWD, LIST over a passive connection.
    static ScriptedFtpServer& ScriptListing(ScriptedFtpServer& srv, const std::string& cwd, const std::string& pwd,
                                            const std::string& listing)
    {
        return srv.on("CWD " + cwd, "250 OK")
            .on("PWD", "257 \"" + pwd + "\" is the current directory")
            .pasv()
            .expect("LIST")
            .send("150 Here it comes")
            .dataAccept()
            .dataSend(listing)
            .dataClose()
            .send("226 Done");
    }

    std::unique_ptr<Tf_QuenfallMain> W;
};
