#pragma once
// The entry of the web viewer module (libquillbox_web): the viewer windows and the only code
// that links the web engine. The program loads the module when the first viewer opens (see
// forms/webviewers.h), so a start that opens none neither maps nor starts the engine.

#include <QString>

class QObject;

struct WebModuleEntry {
    int version;
    // Opens a viewer window on the address (TWebLookForm::ShowUrl); the module keeps it.
    void (*showUrl)(const QString& url);
    // Sends a browser of the module (a QWebEngineView) to the address (TWebFunc::BrowseUrl).
    void (*browseUrl)(QObject* browser, const QString& url);
    // Closes the open viewers; they stay owned (TWebFunc::CloseViewers).
    void (*closeViewers)();
    // Closes and frees every viewer with what its pages held (TWebFunc::CloseAll).
    void (*closeAll)();
    // The program's end: frees the owner of the viewers (FreeWebFunc).
    void (*end)();
};

inline constexpr int kWebModuleVersion = 1;
inline constexpr char kWebModuleSymbol[] = "quillbox_web_module";

extern "C" const WebModuleEntry* quillbox_web_module();
