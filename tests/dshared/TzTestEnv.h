// Points HOME and XDG_CONFIG_HOME at a temporary folder and sets the program's paths
// from there, so no test touches the real user's files.
#pragma once

#include "TestScopes.h"
#include "Tz_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>

class TzTempEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.emplace("qf-dshared");
        ASSERT_TRUE(m_home->valid());
        Root = m_home->root();
        Tz_ToolsInit();
        Tz_InitFixedPaths("/opt/quenfall/bin/Quenfall");
    }
    void TearDown() override { m_home.reset(); }

    static std::string ReadAll(const std::string& path)
    {
        std::string bytes;
        Tz_ReadFileBytes(path, bytes);
        return bytes;
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st {};
        // The mask drops the file type and keeps the permission bits. A path that cannot be
        // examined gives 0.
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    static bool Exists(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    std::string Root; // ends with "/"

private:
    std::optional<qf_test::TempHome> m_home;
};
