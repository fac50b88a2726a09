// Starting a real server inside a test: a skip with the reason when it cannot run on
// this machine (not root, package missing), a failure when it should run but does not.
// Set QF_REQUIRE_REAL_SERVERS=1 to turn those skips into failures.
#pragma once

#include <gtest/gtest.h>

#include "RealFtpServer.h"

// Declares `var` as a std::unique_ptr<Type> and sets it to `start`, an expression that may
// fill qfWhy_ (the reason) and qfCannot_ (cannot run on this machine); skips or fails the
// test when it yields none. The real-server macros below and for sshd are made of it.
#define QF_START_TEST_SERVER_(var, Type, start)                                                                        \
    std::unique_ptr<Type> var;                                                                                         \
    do {                                                                                                               \
        std::string qfWhy_;                                                                                            \
        bool qfCannot_ = false;                                                                                        \
        var = (start);                                                                                                 \
        if (!var) {                                                                                                    \
            if (qfCannot_ && !RealFtpServer::Required())                                                               \
                GTEST_SKIP() << qfWhy_;                                                                                \
            FAIL() << qfWhy_;                                                                                          \
        }                                                                                                              \
    } while (0)

// Declares `var` and starts the server; use in a test body or SetUp (it returns on skip).
//   RealFtpServer::Options options;
//   options.maxListEntries = 10000;
//   QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::PureFtpd, options);
#define QF_START_REAL_FTP_SERVER_WITH(var, kind, options)                                                              \
    QF_START_TEST_SERVER_(var, RealFtpServer, RealFtpServer::Start((kind), &qfWhy_, (options), &qfCannot_))

#define QF_START_REAL_FTP_SERVER(var, kind) QF_START_REAL_FTP_SERVER_WITH(var, kind, RealFtpServer::Options())
