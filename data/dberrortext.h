#pragma once

#include <QString>

namespace dal {
class DbError;
}

// The words the user sees for an error of the data-access layer: its kind, the engine's own
// words and the values (a path, a field's label, a size) as one Chinese sentence, translatable.
QString DbErrorText(const dal::DbError& error);

// Makes dal::DbError::message() use DbErrorText. The program, the command-line tool and the
// tests call it once at start.
void UseDbErrorTexts();
