#pragma once

class QCoreApplication;

// Process-wide settings the program makes around the application object.

// Before the web engine starts (call it before the application object exists): no GPU for the
// viewers, and the engine's own diagnostics kept off standard error. A user who sets
// QTWEBENGINE_CHROMIUM_FLAGS or QT_LOGGING_RULES keeps exactly what was set.
void PrepareWebEngine();

// The toolkit's own texts (buttons of message boxes, editor menus, the web viewer's menu) in
// Chinese, like the rest of the program. True when the toolkit's catalogue was found.
bool LoadToolkitTranslations(QCoreApplication& app);
