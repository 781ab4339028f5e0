#pragma once

// Keeps what the program holds in memory inside the program: no core file and no other process
// of the same user reading its memory (/proc/PID/mem, a debugger attaching).

namespace process {

// Sets the core-file size limit to 0 and makes the process not dumpable. Call it first thing in
// main(), before any file or secret is read. Returns false when either step was refused.
bool HardenProcess();

}  // namespace process
