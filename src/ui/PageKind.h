#pragma once

// The page kinds are shared with the logic layer, which routes results by them.
#include "logic/PageKind.h"
