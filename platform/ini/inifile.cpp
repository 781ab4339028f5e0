#include "ini/inifile.h"
