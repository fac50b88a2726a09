// The stored form of a transfer queue: a text file of one item a line, replaced as a
// whole (temporary file, fsync, rename), readable only by its owner.
#pragma once

#include "IdTransferQueue.h"

#include <string>
#include <vector>

struct TIdQueueFileContents {
    bool Exists = false;
    std::string BatchInfo;
    std::vector<TIdQueueItem> Items;
};

std::string IdFormatQueueFile(const std::string& batchInfo, const std::vector<const TIdQueueItem*>& items);
// False (with the reason) when the file is there but cannot be read or is damaged.
bool IdReadQueueFile(const std::string& path, TIdQueueFileContents& out, std::string* whyNot);
// Writes text to path through "path.tmp": the old file stays whole until the new one is
// on disk. Mode 0600.
bool IdWriteFileAtomically(const std::string& path, const std::string& text, std::string* whyNot);
