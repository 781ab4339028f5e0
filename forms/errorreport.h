#pragma once

#include <QString>
#include <exception>
#include <utility>

// The text a report shows for a caught exception: the engine's message for dal::DbError, what()
// for anything else derived from std::exception.
QString ErrorText(const std::exception& error);

// The application's default error report: an error that reaches a window event (a failed read
// or write of the database, mostly) ends up here and is shown as an "错误" box, after which the
// event loop carries on as before.
void ShowErrorReport(const QString& message);

// Shows the report for a caught exception, with ErrorText.
void ShowErrorReport(const std::exception& error);

// Runs an event handler's body and reports what it throws instead of letting it leave the
// event. Returns true when the body finished without an error.
template <typename Body>
bool RunReportingErrors(Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& error) {
        ShowErrorReport(error);
    }
    return false;
}
