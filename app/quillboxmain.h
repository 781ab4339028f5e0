#pragma once

// The program entry, callable, so that main() is one line.

// The whole program: file locations and deferred calls, the application object, then
// RunQuillbox. Returns the exit status.
int QuillboxMain(int argc, char** argv);

// The program from the moment the application object exists: the modules that need it, the main
// window, the data module, the ending signals, the event loop. Returns the exit status (non-zero
// when the start sequence could not open the database).
int RunQuillbox();
