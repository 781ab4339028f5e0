#pragma once

#include <functional>

namespace testing_support {

// Runs `body` in a child process that has dropped to the unprivileged user "nobody" (root, who
// runs the tests here, ignores file modes) and returns its exit code: 90 when the child could
// not drop its rights, 98 when it did not end within 20 s (it is killed), 99 when it did not
// exit normally. The calling thread's event loop keeps running meanwhile, so the child may talk
// to a server of this process. The child has only the calling thread of this process: `body`
// must not wait for a lock another thread may have held at the fork.
int runAsNobody(const std::function<int()>& body);

}  // namespace testing_support
