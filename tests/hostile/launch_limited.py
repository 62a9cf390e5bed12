"""Forks a command within a wall time and an address-space limit, waits for it with os.wait4
and prints how it ended and its peak resident memory:

    python -I -S launch_limited.py SECONDS ADDRESS_SPACE COMMAND [ARGUMENT...]

prints "STATUS SIGNAL TIMED_OUT SECONDS PEAK_KIB", -1 for whichever of status and signal does
not apply. The command's standard output goes to /dev/null; its standard input and standard
error are this interpreter's. Started as a small interpreter of its own by limited_run.py, so
that the pages it holds when it forks, which count in the command's peak, are few.
"""

import os
import resource
import signal
import sys
import time


def limit_address_space(address_space: int) -> None:
    """Limits this process's address space, within the hard limit it has, which only a
    privileged process may raise (CI runs the hostile suite under one)."""
    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    limit = address_space if hard == resource.RLIM_INFINITY else min(address_space, hard)
    resource.setrlimit(resource.RLIMIT_AS, (limit, hard))


def main(seconds: float, address_space: int, command: list) -> None:
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            limit_address_space(address_space)
            os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
            os.execv(command[0], command)
        finally:
            os._exit(127)
    timed_out = []

    def on_alarm(signum, frame):
        timed_out.append(True)
        os.kill(pid, signal.SIGKILL)

    signal.signal(signal.SIGALRM, on_alarm)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    _, status, usage = os.wait4(pid, 0)  # resumed after the handler runs (PEP 475)
    signal.setitimer(signal.ITIMER_REAL, 0)
    elapsed = time.monotonic() - start
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
    killed_by = os.WTERMSIG(status) if os.WIFSIGNALED(status) else -1
    print(code, killed_by, int(bool(timed_out)), "%.6f" % elapsed, usage.ru_maxrss)


if __name__ == "__main__":
    main(float(sys.argv[1]), int(sys.argv[2]), sys.argv[3:])
