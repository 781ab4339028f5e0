#include "app/appsetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
// A viewer shows one page: software drawing is enough, and it needs no GPU process whose
// failures would be reported on every start. Chromium's own log lines go nowhere.
constexpr char kEngineFlags[] = "--disable-gpu --disable-gpu-compositing --disable-logging";
}  // namespace

void PrepareWebEngine() {
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kEngineFlags);
    // The engine's start-up report (OpenGL and sandbox details) is for developers. Rules
    // given in QT_LOGGING_RULES still come after these and win.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\n"
                       "qt.webenginecontext.debug=false"));
}

bool LoadToolkitTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    bool loaded = false;
    // "qt" pulls in the widgets' catalogue (qtbase); the web viewer has its own.
    for (const char* catalogue : {"qt", "qtwebengine"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"),
                             folder)) {
            app.installTranslator(translator);
            loaded = true;
        } else {
            delete translator;
        }
    }
    return loaded;
}
