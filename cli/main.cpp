#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>
#include <cstdio>

#include "cli/clitool.h"
#include "data/dberrortext.h"
#include "data/dbfunc.h"
#include "process/hardening.h"

int main(int argc, char** argv) {
    // The tool reads the login password and prints accounts: as the program, no core file and
    // no other process reading its memory.
    process::HardenProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillbox-cli"));
    // Qt's own words in the help ("Options:") in the language of the rest of the tool.
    QTranslator qtWords;
    if (qtWords.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtWords);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A rejected statement is one line on standard error, as every other failure of the tool.
    SetDbWarningHandler([&err](const QString& text) {
        err << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    });
    UseDbErrorTexts();
    TCliTool tool(out, err);
    const int status = tool.run(QCoreApplication::arguments().mid(1));
    out.flush();
    err.flush();
    return status;
}
