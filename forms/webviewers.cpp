#include "forms/webviewers.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QOpenGLContext>
#include <stdexcept>

#include "forms/webmodule.h"

// The engine shares OpenGL contexts with the windows that show its pages. An application
// started with Qt::AA_ShareOpenGLContexts makes that shared context at once, which loads the
// OpenGL driver at every start; it is made here instead, just before the first viewer.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

const WebModuleEntry* gModule = nullptr;

using EntryFunction = const WebModuleEntry* (*)();

const WebModuleEntry* accept(EntryFunction entry) {
    const WebModuleEntry* module = entry ? entry() : nullptr;
    return module && module->version == kWebModuleVersion ? module : nullptr;
}

// The module when it is already part of the process (a program that links it).
const WebModuleEntry* alreadyLoaded() {
    return accept(reinterpret_cast<EntryFunction>(dlsym(RTLD_DEFAULT, kWebModuleSymbol)));
}

void shareContexts() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(qApp);
    context->create();
    qt_gl_set_global_share_context(context);
}

const WebModuleEntry* load() {
    if (gModule) return gModule;
    if ((gModule = alreadyLoaded())) return gModule;
    shareContexts();
    // Beside the program (the build tree), or where an install puts it: below the program's own
    // prefix (a package installs under another prefix than the build was configured with), or
    // the configured one.
    const QString name = QStringLiteral("libquillbox_web.so");
    const QString here = QCoreApplication::applicationDirPath();
    const QString installed =
        QDir::cleanPath(here + QStringLiteral("/../") + QStringLiteral(QUILLBOX_WEB_MODULE_DIR)) +
        u'/' + name;
    for (const QString& path :
         {here + u'/' + name, QDir::cleanPath(here + QStringLiteral("/..")) + u'/' + name,
          installed, QStringLiteral(QUILLBOX_WEB_MODULE_PATH)}) {
        QLibrary library(path);
        if (!library.load()) continue;
        // Stays loaded for the program's lifetime: the viewers' code lives there.
        if ((gModule = accept(reinterpret_cast<EntryFunction>(library.resolve(kWebModuleSymbol)))))
            return gModule;
    }
    throw std::runtime_error(
        QCoreApplication::translate("WebViewers", "无法加载网页浏览组件（%1）。")
            .arg(name)
            .toStdString());
}

const WebModuleEntry* loaded() {
    if (!gModule) gModule = alreadyLoaded();
    return gModule;
}

}  // namespace

void ShowWebViewer(const QString& url) {
    load()->showUrl(url);
}

void BrowseUrlIn(QObject* browser, const QString& url) {
    if (const WebModuleEntry* module = loaded()) module->browseUrl(browser, url);
}

void CloseWebViewers() {
    if (const WebModuleEntry* module = loaded()) module->closeViewers();
}

void FreeWebViewers() {
    if (const WebModuleEntry* module = loaded()) module->closeAll();
}

void EndWebViewers() {
    if (const WebModuleEntry* module = loaded()) module->end();
}

bool WebViewersLoaded() {
    return loaded() != nullptr;
}
