// The driver's commands over SFTP, for sftp://user@host[:port] targets.
#pragma once

#include "Session.h"

#include <string>

// Reads "sftp://user@host[:port]" into opts (sftp, user, host, port); false, after printing
// why, when the target cannot be used.
bool QfReadSftpTarget(const std::string& target, ToolOptions& opts);
// Whether the command exists for SFTP targets (raw and site exist and refuse).
bool QfIsSftpCommand(const std::string& name);
// Logs in, runs opts.commands in one session and logs out; returns the exit code.
int QfRunSftp(const ToolOptions& opts, const std::string& password);
