#include <QApplication>
#include <memory>

#include "app/delayproc.h"
#include "app/paths.h"
#include "app/uMain.h"
#include "forms/pubfunc.h"

namespace {

// A module lives from its start to the end of the scope that started it, so the modules end in
// the reverse order of their start, whichever way main is left.
template <void (*Start)(), void (*End)()>
class ModuleScope {
public:
    ModuleScope() { Start(); }
    ~ModuleScope() { End(); }
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    InitPaths();
    ModuleScope<CreateDelayManager, FreeDelayManager> delayCalls;

    // The web viewer shares OpenGL contexts; this must be set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    // The message object owns its notice window, and no widget may exist before the
    // application object: so this module starts right after it.
    ModuleScope<CreatePubFunc, FreePubFunc> messages;
    // HOOK(web): ModuleScope<CreateWebFunc, FreeWebFunc> web; once the web-address unit exists.

    auto mainForm = std::make_unique<TMainForm>();
    // HOOK(data module): create TDM here (DM = new TDM) and free it after the loop, before
    // mainForm; its connection stays closed until the start sequence opens it.

    return app.exec();
}
