// Errors raised while turning listing text into items; all are engine exceptions.
#pragma once

#include "IdException.h"

// The registry has no parser for detailed listings.
QF_DECLARE_EXCEPTION(EIdFTPListParseError, EIdException);
// A text that had to be a number or a date was not one.
QF_DECLARE_EXCEPTION(EIdConvertError, EIdException);
// A character position outside a text (an empty name where a last character was examined).
QF_DECLARE_EXCEPTION(EIdInvalidCharPos, EIdException);
// The raw listing exceeds what the client keeps in memory.
QF_DECLARE_EXCEPTION(EIdFTPListTooLarge, EIdException);
// Memory ran out while a listing was received, kept or parsed (std::bad_alloc turned
// into an engine error, so the caller reports it and keeps the session).
QF_DECLARE_EXCEPTION(EIdOutOfMemory, EIdException);
// The message the listing code gives EIdOutOfMemory.
inline const char* const IdListingOutOfMemoryText = "Not enough memory for the directory listing.";
