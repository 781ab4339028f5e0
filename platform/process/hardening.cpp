#include "process/hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace process {

bool HardenProcess() {
    // Both limits at 0, so that nothing later in the process can raise the soft one again.
    const rlimit noCore{0, 0};
    const bool coreOff = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    // Not dumpable: no core file even where the limit is ignored (a core pipe), and
    // /proc/PID/mem and ptrace are closed to other processes of the same user.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return coreOff && undumpable;
}

}  // namespace process
