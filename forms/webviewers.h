#pragma once
// The web viewer windows as the rest of the program sees them. The viewers live in a module of
// their own that is loaded when the first one opens: until then nothing of the web engine is
// mapped or started, and the calls that close viewers have nothing to do.

#include <QString>

class QObject;

// Opens a viewer window on the address (see TWebLookForm::ShowUrl), loading the module first.
// Throws std::runtime_error with a readable text when the module cannot be loaded.
void ShowWebViewer(const QString& url);
// Sends a browser of a viewer to the address; nothing without the module.
void BrowseUrlIn(QObject* browser, const QString& url);
// Closes the open viewers (they stay owned until the program ends).
void CloseWebViewers();
// Closes and frees every viewer, with what its pages held (the program locks).
void FreeWebViewers();
// The program's end: the viewers go before the application object.
void EndWebViewers();
// Whether the module has been loaded (a viewer was opened, or a test linked it).
bool WebViewersLoaded();
