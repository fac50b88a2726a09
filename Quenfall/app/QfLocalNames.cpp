#include "QfLocalNames.h"

#include "IdText.h"

bool Qf_IsSafeLocalName(const std::string& name) { return IdIsSafeEntryName(name); }
