// Widget part of the shared utilities: window placement, fonts and the dialog seam.
#pragma once

#include "Tz_dialogs.h"
#include "Tz_tools.h"
#include "Tz_winpos.h"
