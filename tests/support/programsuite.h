#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "app/paths.h"
#include "support/templatedatabase.h"

namespace testing_support {

// Lays out a program's folders below `folder` as they stand beside an installed program (data/
// and softcfg/) and puts a copy of the template database in data/. Fills `files`; false when a
// folder or the copy could not be made.
bool installProgram(const QString& folder, const TemplateDatabase& templateDb, AppPaths* files);

// Base of the suites that run the main window: the program-wide services it needs (deferred
// calls, the shared functions) live for the whole suite, with one template database to copy.
class ProgramSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static inline std::unique_ptr<TemplateDatabase> templateDb;
};

}  // namespace testing_support
