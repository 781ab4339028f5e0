/*
 * Forks, drops the supplementary groups, group and user in the child, and runs the body there.
 * Meanwhile the parent polls waitpid without blocking inside QTest::qWaitFor.
 */
#include "support/otheruser.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

namespace testing_support {

int runAsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        const gid_t nogroup = 65534;
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(90);
        // _exit leaves without running the exit handlers or static destructors of the copied
        // process.
        _exit(body());
    }
    int status = 0;
    if (!QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return 98;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace testing_support
