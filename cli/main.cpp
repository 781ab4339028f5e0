#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/clitool.h"
#include "data/dbfunc.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillbox-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A rejected statement is one line on standard error, as every other failure of the tool.
    SetDbWarningHandler([&err](const QString& text) {
        err << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    });
    TCliTool tool(out, err);
    const int status = tool.run(QCoreApplication::arguments().mid(1));
    out.flush();
    err.flush();
    return status;
}
