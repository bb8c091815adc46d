#pragma once

// The page kinds, the page base's extra ones included, live in the logic layer's one list.
#include "logic/PageKind.h"
