// Fixture of the tests that drive the main window against a server: the window with
// short timeouts and no internet question, and the connection fields filled in.
#pragma once

#include "GuiTestEnv.h"
#include "QuenfallMain.h"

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

    std::unique_ptr<Tf_QuenfallMain> W;
};
