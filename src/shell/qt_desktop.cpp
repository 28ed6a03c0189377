#include "shell/qt_desktop.h"
