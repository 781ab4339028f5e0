/*
 * Lays out an install folder for the program-window suites and holds their suite-wide services.
 * installProgram fills the paths and copies the template; SetUpTestSuite creates the services and
 * TearDownTestSuite frees them in reverse order.
 */
#include "support/programsuite.h"

#include <QDir>

#include "app/delayproc.h"
#include "forms/pubfunc.h"

namespace testing_support {

bool installProgram(const QString& folder, const TemplateDatabase& templateDb, AppPaths* files) {
    files->AppDir = folder + "/";
    files->CfgDir = files->AppDir + "softcfg/";
    files->DataFile = files->AppDir + "data/data.db";
    files->CfgFile = files->CfgDir + "cfg.ini";
    // The steps short-circuit, so a failed mkpath skips the copy.
    return QDir().mkpath(files->CfgDir) && QDir().mkpath(files->AppDir + "data") &&
           templateDb.copyTo(files->DataFile);
}

void ProgramSuite::SetUpTestSuite() {
    CreateDelayManager();
    CreatePubFunc();
    templateDb = std::make_unique<TemplateDatabase>();
}

void ProgramSuite::TearDownTestSuite() {
    templateDb.reset();
    FreePubFunc();
    FreeDelayManager();
}

}  // namespace testing_support
