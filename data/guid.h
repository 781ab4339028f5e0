#pragma once

#include <QString>

// A new identifier: a GUID as 32 upper-case hexadecimal characters, no braces or hyphens.
QString NewGuidStr();
