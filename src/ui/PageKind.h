#pragma once

// Every kind, the page base's own included, lives with the logic layer's page interface.
#include "logic/PageKind.h"
