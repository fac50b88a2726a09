// Errors raised while turning listing text into items; all are engine exceptions.
#pragma once

#include "IdException.h"

#include <cstddef>
#include <string>

// The registry has no parser for detailed listings.
QF_DECLARE_EXCEPTION(EIdFTPListParseError, EIdException);
// A text that had to be a number or a date was not one.
QF_DECLARE_EXCEPTION(EIdConvertError, EIdException);
// A character position outside a text (an empty name where a last character was examined).
QF_DECLARE_EXCEPTION(EIdInvalidCharPos, EIdException);
// The listing (its text and its items) exceeds what the client keeps in memory.
QF_DECLARE_EXCEPTION(EIdFTPListTooLarge, EIdException);
// The message of EIdFTPListTooLarge for a listing limit of that many bytes.
inline std::string IdListingTooLargeText(size_t limit)
{
    return "Directory listing too large (more than " + std::to_string(limit / (1024 * 1024)) + " MiB).";
}
// Memory ran out while a listing was received, kept or parsed (std::bad_alloc turned
// into an engine error, so the caller reports it and keeps the session).
QF_DECLARE_EXCEPTION(EIdOutOfMemory, EIdException);
// The message the listing code gives EIdOutOfMemory.
inline const char* const IdListingOutOfMemoryText = "Not enough memory for the directory listing.";
