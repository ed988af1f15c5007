#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Runs a program as on a kernel without openat2(): a seccomp filter makes every openat2()
# of the program (and of its children) fail with ENOSYS, so the page lookup takes its own
# descriptor walk. Everything else is allowed.
#
#   bench/without-openat2.py PROGRAM [ARGUMENT...]
#   bench/without-openat2.py --check        exit 0 when the filter works here
import ctypes
import errno
import os
import platform
import sys

SYS_OPENAT2 = 437  # the same number on x86_64 and aarch64
ARCHES = {'x86_64': 0xC000003E, 'aarch64': 0xC00000B7}
PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2
LD_W_ABS, JEQ_K, RET_K = 0x20, 0x15, 0x06
RET_ALLOW, RET_ERRNO = 0x7FFF0000, 0x00050000


class SockFilter(ctypes.Structure):
    _fields_ = [('code', ctypes.c_uint16), ('jt', ctypes.c_uint8), ('jf', ctypes.c_uint8),
                ('k', ctypes.c_uint32)]


class SockFprog(ctypes.Structure):
    _fields_ = [('len', ctypes.c_ushort), ('filter', ctypes.POINTER(SockFilter))]


def refuse_openat2():
    arch = ARCHES.get(platform.machine())
    if arch is None:
        return False
    program = [
        SockFilter(LD_W_ABS, 0, 0, 4),            # seccomp_data.arch
        SockFilter(JEQ_K, 1, 0, arch),
        SockFilter(RET_K, 0, 0, RET_ALLOW),
        SockFilter(LD_W_ABS, 0, 0, 0),            # seccomp_data.nr
        SockFilter(JEQ_K, 0, 1, SYS_OPENAT2),
        SockFilter(RET_K, 0, 0, RET_ERRNO | errno.ENOSYS),
        SockFilter(RET_K, 0, 0, RET_ALLOW),
    ]
    filters = (SockFilter * len(program))(*program)
    fprog = SockFprog(len(program), filters)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_ulong,
                           ctypes.c_ulong]
    return (libc.prctl(PR_SET_NO_NEW_PRIVS, 1, None, 0, 0) == 0
            and libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.byref(fprog), 0, 0) == 0)


def openat2_refused():
    libc = ctypes.CDLL(None, use_errno=True)
    libc.syscall.restype = ctypes.c_long
    result = libc.syscall(ctypes.c_long(SYS_OPENAT2), ctypes.c_int(-100), b'/', None,
                          ctypes.c_size_t(0))
    return result < 0 and ctypes.get_errno() == errno.ENOSYS


if len(sys.argv) < 2:
    sys.exit('usage: without-openat2.py PROGRAM [ARGUMENT...] | --check')
if not refuse_openat2():
    sys.exit('without-openat2.py: this kernel does not let a process filter its own system calls')
if sys.argv[1] == '--check':
    sys.exit(0 if openat2_refused() else 1)
os.execvp(sys.argv[1], sys.argv[1:])
