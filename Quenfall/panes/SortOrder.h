// The sort of a file list, as each pane keeps its own and the settings file stores it.
#pragma once

#include <string>

// The column ("Name", "Typ", "Größe", "Datum") and whether it runs down (ascending) or up.
struct TQfSortOrder {
    std::string Column = "Name";
    bool Down = true;
};
