#!/usr/bin/env python3
"""Runs a command and writes the CPU seconds ("user sys") of it and of every
process below it to a file: `cpu-reaper.py OUT command ...`.

A browser's renderers are children of its zygote, which leaves them to init
when it goes, so a plain wait (GNU time) never counts them. As a child
subreaper this process inherits every orphan below it and reaps it with its
CPU time. Exits with the command's code."""
import ctypes
import os
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
out, cmd = sys.argv[1], sys.argv[2:]
if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    sys.exit('cpu-reaper: prctl failed: ' + os.strerror(ctypes.get_errno()))
pid = os.fork()
if pid == 0:
    os.execvp(cmd[0], cmd)

user = system = 0.0
code = 1
done_at = None
while True:
    try:
        # once the command is gone, what it left behind gets a few seconds to end
        p, status, ru = os.wait4(-1, os.WNOHANG if done_at else 0)
    except ChildProcessError:
        break
    if p == 0:
        if time.monotonic() - done_at > 10:
            break
        time.sleep(0.05)
        continue
    user += ru.ru_utime
    system += ru.ru_stime
    if p == pid:
        code = os.waitstatus_to_exitcode(status)
        done_at = time.monotonic()
with open(out, 'w') as f:
    f.write(f'{user:.2f} {system:.2f}\n')
sys.exit(code if code >= 0 else 128 - code)
