#include "ui/AboutWnd.h"
