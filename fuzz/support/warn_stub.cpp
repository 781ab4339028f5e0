// Link stand-in for the warning box of the message helpers: the database helper's statement
// runner refers to it, but the fuzz targets only call its pure text functions.
#include <cstdio>
#include <cstdlib>

#include "forms/pubfunc.h"

void ShowWarnMsg(const QString& text) {
    std::fprintf(stderr, "unexpected warning box: %s\n", qPrintable(text));
    std::abort();
}
