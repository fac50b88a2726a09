// get -r and put -r: whole folders through the transfer queue, several connections at once.
#pragma once

#include "IdTransferQueue.h"
#include "Session.h"

#include <functional>

// What a batch needs from the tool's own logged-in connection, whatever its protocol.
struct QfTreeSource {
    TIdSessionFactory sessions;    // a logged-in session for each worker
    std::string batchInfo;         // the server a stored batch belongs to
    std::string currentDir;        // relative server paths start here
    std::function<void()> release; // the tool's connection is not needed while the workers run
};

// get -r (download) or put -r with args as after "-r"; returns the exit code.
int QfRunTree(const QfTreeSource& source, const ToolOptions& opts, const std::vector<std::string>& args, bool download);

// ftp is the tool's logged-in engine: each worker gets a session with its settings.
int QfRunTreeGet(TIdFTP& ftp, const ToolOptions& opts, const std::vector<std::string>& args);
int QfRunTreePut(TIdFTP& ftp, const ToolOptions& opts, const std::vector<std::string>& args);
