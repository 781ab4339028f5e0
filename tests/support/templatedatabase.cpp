/*
 * Builds the template once by having the data module open and close a new file at path.
 */
#include "support/templatedatabase.h"

#include <QFile>

#include "data/uDataModule.h"

namespace testing_support {

TemplateDatabase::TemplateDatabase() {
    TDM maker;
    maker.OpenDatabase(path());
    maker.CloseDatabase();
}

bool TemplateDatabase::copyTo(const QString& file) const {
    return QFile::copy(path(), file);
}

}  // namespace testing_support
