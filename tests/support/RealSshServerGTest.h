// Starting sshd inside a test: a skip with the reason when it cannot run here (not root,
// package missing), a failure when it should run but does not. QF_REQUIRE_REAL_SERVERS=1
// turns the skips into failures.
#pragma once

#include <gtest/gtest.h>

#include "RealFtpServerGTest.h"
#include "RealSshServer.h"

#define QF_START_REAL_SSH_SERVER(var, options)                                                                         \
    QF_START_TEST_SERVER_(var, RealSshServer, RealSshServer::Start(&qfWhy_, (options), &qfCannot_))
