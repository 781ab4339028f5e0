#pragma once

#include <QString>
#include <QStringList>

// Text functions of the database helper that need no connection: script splitting, schema
// version comparison and the dialect conversions applied before a statement is sent.

// Statements of a script text: "//" lines are skipped, lines are joined with nothing between
// them, and a line holding ";" ends a statement (the ";" stays in it). Text after the last ";"
// is dropped. Line breaks may be CR LF, LF or CR.
QStringList SplitScript(const QString& text);

// True when the dotted version `stored` is lower than `wanted`, compared part by part as whole
// numbers (a missing or non-numeric part counts as 0): 0.9 < 1.0, 1.0 == 1 == 1.0.0, 1.9 < 1.10.
bool VersionIsLower(const QString& stored, const QString& wanted);

// Access DDL to Transact-SQL DDL: the "ID COUNTER ... PRIMARY KEY," key becomes an identity
// column and " memo" becomes " text".
QString ConvertDDL(const QString& sql);

// The text ExecSQL sends: for a server, DDL through ConvertDDL and other statements with
// "delete *" -> " delete " and " memo" -> " text"; in both dialects the two characters "\r"
// become a carriage return.
QString PrepareStatement(const QString& sql, bool isAccess, bool isDDL);

// Trims spaces and control characters at both ends.
QString TrimBlanks(const QString& text);
