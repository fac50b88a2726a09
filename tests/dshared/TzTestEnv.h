// Points HOME and XDG_CONFIG_HOME at a temporary folder and sets the program's paths
// from there, so no test touches the real user's files.
#pragma once

#include "Tz_system.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

// Fixture base for tests that need paths or files. GoogleTest builds a new object for each test,
// so every test gets its own folder. TearDown puts back the two environment variables but not the
// global path strings, which the next SetUp computes again.
class TzTempEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both values have to be saved before the setenv calls below overwrite them.
        Remember("HOME");
        Remember("XDG_CONFIG_HOME");
        Root = m_dir.path().toStdString() + "/";
        ::setenv("HOME", (Root + "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
        // This must follow the setenv calls, since the configuration folder is derived from these
        // variables.
        Tz_ToolsInit();
        Tz_InitFixedPaths("/opt/quenfall/bin/Quenfall");
    }
    void TearDown() override
    {
        // A variable that was not set is removed again, as setting it to an empty text would be a
        // different state.
        for (auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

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
    void Remember(const char* name)
    {
        const char* v = std::getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    QTemporaryDir m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
