// Link stand-ins for the message and browser helpers that the common form base calls. The
// request fuzz target only decodes bytes, so reaching any of these is a fault of the target.
#include <cstdio>
#include <cstdlib>

#include "forms/pubfunc.h"
#include "forms/uWebLook.h"

namespace {
[[noreturn]] void unexpected(const char* what) {
    std::fprintf(stderr, "unexpected call: %s\n", what);
    std::abort();
}
}  // namespace

TPubFunc* PubFunc = nullptr;
TWebFunc* WebFunc = nullptr;

void TPubFunc::ShowMsgBox(const QString&, int) {
    unexpected("TPubFunc::ShowMsgBox");
}
void ShowKindMsgBox(const QString&, int) {
    unexpected("ShowKindMsgBox");
}
void TWebFunc::BrowseUrl(QWebEngineView*, const QString&) {
    unexpected("TWebFunc::BrowseUrl");
}
