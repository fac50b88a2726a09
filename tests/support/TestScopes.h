// Scoped guards of the tests: each puts something in place for one scope and takes it
// back at its end, also when an assertion leaves the scope early.
#pragma once

#include "ServerProcess.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace qf_test {

// A fresh temporary folder (under $TMPDIR, named after the process), removed with
// everything in it at the end of the scope.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "qf-test") : m_path(MakeTempDir(prefix)) {}
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; } // without a trailing "/"

private:
    std::string m_path;
};

// Sets (or, with nullopt, removes) an environment variable and restores it after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name))
    {
        if (const char* old = std::getenv(m_name.c_str()))
            m_old = old;
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    std::string m_name;
    std::optional<std::string> m_old;
};

// A temporary home: HOME and XDG_CONFIG_HOME point at "home" and "config" inside a
// temporary folder; both variables are restored and the folder removed after.
class TempHome {
public:
    explicit TempHome(const std::string& prefix = "qf-home")
        : m_dir(prefix), m_home("HOME", m_dir.path() + "/home"), m_config("XDG_CONFIG_HOME", m_dir.path() + "/config")
    {
    }
    bool valid() const { return m_dir.valid(); }
    std::string root() const { return m_dir.path() + "/"; } // ends with "/"

private:
    TempDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_config;
};

// Puts a value (an engine hook, an event handler) into a slot and puts the old one back
// at the end of the scope.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& slot, T value) : m_slot(slot), m_old(std::exchange(slot, std::move(value))) {}
    ~ScopedValue() { m_slot = std::move(m_old); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_slot;
    T m_old;
};

} // namespace qf_test
