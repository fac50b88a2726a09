// The shared utility unit: text routines, paths, settings file and host profile store.
// Widget helpers (window placement, fonts, message boxes) are in Tz_tools_gui.h.
#pragma once

#include "Tz_hosts.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"
