// Fixture of the widget tests: HOME and XDG_CONFIG_HOME point at a temporary folder,
// every message box and modal dialog is answered by the test (an unexpected one fails
// it), and the settings file can be read back.
#pragma once

#include "QfApplication.h"
#include "QfModal.h"
#include "TestScopes.h"
#include "Tz_desktop.h"
#include "Tz_dialogs.h"
#include "Tz_ini.h"
#include "Tz_system.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.emplace("qf-gui");
        ASSERT_TRUE(m_home->valid());
        Tz_ToolsInit();
        Tz_InitFixedPaths(); // where the window will look for its settings
        QfApplication::SetQuietErrors(false);
        Boxes.clear();
        BoxAnswer = QMessageBox::Ok;
        m_messages.emplace(Tz_SetMessageHandler, [this](const TzMessageRequest& r) {
            Boxes.push_back(r);
            return BoxAnswer;
        });
        m_modals.emplace(Qf_SetModalHandler, [this](QDialog& d) {
            if (!ModalAnswer) {
                ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            return ModalAnswer(d);
        });
    }

    void TearDown() override
    {
        m_messages.reset();
        m_modals.reset();
        m_home.reset();
    }

    static std::string IniText()
    {
        std::ifstream in(AppIniName, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Ini(const std::string& section, const std::string& key, const std::string& def = "<none>")
    {
        TzIniFile ini(AppIniName);
        return ini.ReadString(section, key, def);
    }
    static void WriteIni(const std::string& section, const std::string& key, const std::string& value)
    {
        TzIniFile ini(AppIniName);
        ini.WriteString(section, key, value);
        // A failed assertion leaves only this helper; the calling test runs on, marked as failed.
        ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorString();
    }

    std::vector<TzMessageRequest> Boxes;
    QMessageBox::StandardButton BoxAnswer = QMessageBox::Ok;
    std::function<int(QDialog&)> ModalAnswer;
    std::string TempRoot() const { return m_home->root(); }

private:
    std::optional<qf_test::TempHome> m_home;
    std::optional<TzScopedHandler<TzMessageHandler>> m_messages;
    std::optional<TzScopedHandler<QfModalHandler>> m_modals;
};

// A widget test whose programs and web addresses handed to the desktop are recorded
// instead of started; StartOk is what a start reports.
class DesktopSpyTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_starter.emplace(Tz_SetProcessStarter, [this](const QString& p, const QStringList& a) {
            Runs.push_back({p, a});
            // Read at each start, so a test can switch to failing starts midway.
            return StartOk;
        });
        m_opener.emplace(Tz_SetUrlOpener, [this](const QUrl& u) {
            Opened.push_back(u);
            return true;
        });
    }
    void TearDown() override
    {
        m_starter.reset();
        m_opener.reset();
        GuiTest::TearDown();
    }

    struct Run {
        QString program;
        QStringList args;
    };
    std::vector<Run> Runs;
    std::vector<QUrl> Opened;
    bool StartOk = true;

private:
    std::optional<TzScopedHandler<TzProcessStarter>> m_starter;
    std::optional<TzScopedHandler<TzUrlOpener>> m_opener;
};
