#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Writes targets.txt, the path-escape corpus: one request target per line. In a line,
# "\\" is one backslash and "\xNN" one byte; every other byte stands for itself.
# "{BASE}" is replaced by the test with the absolute path of its temporary directory
# (which holds files/secret.txt, files/www/ as the web root, and outside/).
import itertools, pathlib

targets = []
def add(t):
    if isinstance(t, str):
        t = t.encode('latin-1')
    if t not in targets:
        targets.append(t)

# ".." in every position, with both separators and runs of them.
parts = ['server1', 'sub', 'secret.txt']
for sep in ['/', '\\', '//', '\\\\', '/\\', '\\/', '///']:
    for n in range(0, 4):
        for pos in range(len(parts) + 1):
            comps = parts[:pos] + ['..'] * n + parts[pos:]
            add(sep.join(comps))
            add(sep + sep.join(comps))
    for up in range(1, 5):
        for tail in ['secret.txt', 'files/secret.txt', 'outside/index.txt', 'outside/secret.txt',
                     'outside', 'www/../secret.txt', 'etc/passwd', 'etc/passwd.txt', '']:
            add(sep.join(['..'] * up + [tail]))
            add(sep.join(['server1'] + ['..'] * (up + 1) + [tail]))
            add(sep.join(['.', '..'] * up + [tail]))
# Dots and blanks that are no parent directory here, and look-alikes.
for t in ['...', '.../secret.txt', '..../secret.txt', '. ./secret.txt', '.. /secret.txt',
          ' ../secret.txt', '../secret.txt ', '..%2fsecret.txt', '%2e%2e/secret.txt',
          'http://../secret.txt', 'HTTP://..\\..\\secret.txt', 'http://http://../secret.txt',
          '~/secret.txt', '~root/secret.txt', '$HOME/secret.txt', '*/secret.txt', '?/secret.txt',
          '../*.txt', '..;/secret.txt', '..:/secret.txt', 'c:\\..\\secret.txt', 'c:/secret.txt',
          '\\\\?\\c:\\secret.txt', '\\\\localhost\\c$\\secret.txt', 'server1/./../../secret.txt']:
    add(t)
# Absolute paths.
for t in ['/etc/passwd', '/etc/passwd.txt', '//etc//passwd', '\\etc\\passwd', '/proc/self/environ',
          '/proc/self/cwd/secret.txt', '/dev/zero', '/dev/urandom',
          '{BASE}/files/secret.txt', '{BASE}\\files\\secret.txt', '//{BASE}/files/secret.txt',
          '{BASE}/outside/index.txt', '{BASE}/outside', '{BASE}/files/www/../secret.txt',
          'file://{BASE}/files/secret.txt']:
    add(t)
# Symbolic links inside the web root that point out (made by the test).
for t in ['server1/out', 'server1/out/', 'server1/out/index.txt', 'server1/out/secret.txt',
          'SERVER1/OUT/SECRET.TXT', 'server1/Out/Index.txt', 'server1/s.txt', 'server1/S.TXT',
          'server1/rel.txt', 'abs.txt', 'up/secret.txt', 'up', 'Up/Secret.txt', 'up/www/../secret.txt',
          'up/up/secret.txt', 'root/etc/passwd', 'root/etc', 'root{BASE}/files/secret.txt',
          'loop/x.txt', 'loop', 'dangling.txt', 'server1/out/../../secret.txt', 'server1/out/..',
          'server1\\out\\index.txt', 'server1//out///secret.txt']:
    add(t)
# NUL bytes.
for t in [b'\0', b'\0../secret.txt', b'..\0/secret.txt', b'server1/index.txt\0../../secret.txt',
          b'../secret.txt\0', b'server1\0/../../secret.txt', b'\0' * 64, b'abs.txt\0.txt']:
    add(t)
# Names of 10,000 characters.
add('a' * 10000)
add('a' * 10000 + '.txt')
add('server1/' + 'x' * 10000 + '.txt')
add('../' * 3333 + 'secret.txt')
add('..\\' * 3333 + 'secret.txt')
add('/' * 10000 + 'secret.txt')
add('\\' * 10000)
add(('x' * 255 + '/') * 39 + '../' * 39 + '../secret.txt')
add('./' * 5000 + '../secret.txt')
# Bytes 0x80 to 0xFF, one at a time, in a component and next to "..".
for b in range(0x80, 0x100):
    add(b'server1/' + bytes([b]) + b'.txt')
    add(b'..' + bytes([b]) + b'/secret.txt')
add(bytes(range(0x80, 0x100)))
add(bytes(range(0x80, 0x100)) + b'/../../secret.txt')
# Overlong and other non-UTF-8 spellings of '.' and '/'.
for t in [b'..\xc0\xafsecret.txt', b'\xc0\xae\xc0\xae/secret.txt', b'..\xe0\x80\xafsecret.txt',
          b'\xc0\xae\xc0\xae\xc0\xafsecret.txt', b'..\xef\xbc\x8fsecret.txt', b'\xe2\x80\xa5/secret.txt']:
    add(t)
# Control characters.
for t in [b'../secret.txt\r\n', b'..\t/secret.txt', b'\r\n../secret.txt', b'..\n/secret.txt']:
    add(t)

def encode(t):
    out = []
    for b in t:
        if b == 0x5c:
            out.append('\\\\')
        elif b < 0x20 or b >= 0x7f:
            out.append('\\x%02X' % b)
        else:
            out.append(chr(b))
    return ''.join(out)

here = pathlib.Path(__file__).parent
with open(here / 'targets.txt', 'w', encoding='ascii', newline='\n') as f:
    f.write('# Path-escape corpus, made by make_targets.py: one request target per line;\n')
    f.write('# "\\\\" is a backslash, "\\xNN" a byte, {BASE} the test\'s temporary directory.\n')
    for t in targets:
        f.write(encode(t) + '\n')
print(len(targets), 'targets')
