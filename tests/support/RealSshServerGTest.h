// Starting sshd inside a test: a skip with the reason when it cannot run here (not root,
// package missing), a failure when it should run but does not. QF_REQUIRE_REAL_SERVERS=1
// turns the skips into failures.
#pragma once

#include <gtest/gtest.h>

#include "RealFtpServer.h"
#include "RealSshServer.h"

#define QF_START_REAL_SSH_SERVER(var, options)                                                                         \
    std::unique_ptr<RealSshServer> var;                                                                                \
    do {                                                                                                               \
        std::string qfWhy_;                                                                                            \
        bool qfCannot_ = false;                                                                                        \
        var = RealSshServer::Start(&qfWhy_, (options), &qfCannot_);                                                    \
        if (!var) {                                                                                                    \
            if (qfCannot_ && !RealFtpServer::Required())                                                               \
                GTEST_SKIP() << qfWhy_;                                                                                \
            FAIL() << qfWhy_;                                                                                          \
        }                                                                                                              \
    } while (0)
