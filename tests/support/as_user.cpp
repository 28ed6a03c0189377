/*
 * Under root, forks a child that gives up its rights, runs the work and sends the resulting text
 * back through a pipe. The parent reads to the end before it waits, so a long text cannot block
 * the child.
 */
#include "support/as_user.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace nr4::testing {

std::optional<std::string> runWithPermissionsApplied(const std::function<std::string()>& work)
{
#ifdef _WIN32
    return work();
#else
    if (geteuid() != 0)
        return work();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        close(pipeFds[0]);
        // The group goes first, since setuid() takes away the right to change it. The byte 1
        // reports a failed switch.
        std::string out = (setgid(65534) != 0 || setuid(65534) != 0) ? std::string("\x01") : work();
        if (write(pipeFds[1], out.data(), out.size()) < 0)
            _exit(2);
        _exit(0);
    }
    // While the parent holds a write end, read() would never see the end of the pipe.
    close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process did not finish";
    if (out == "\x01")
        return std::nullopt;
    return out;
#endif
}

}  // namespace nr4::testing
