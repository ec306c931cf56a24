#!/usr/bin/env python3
"""Runs a command with standard error, standard output or both on a new
pseudo-terminal of a given width, and saves the bytes the terminal received.

Usage: pty_run.py COLUMNS STREAMS CAPTURE -- COMMAND...
  STREAMS: stderr, stdout or both; a stream not on the terminal goes to
  CAPTURE.stdout or CAPTURE.stderr. COLUMNS 0 leaves the width unset.
Exits with the command's exit status.
"""
import fcntl
import os
import pty
import struct
import subprocess
import sys
import termios
import tty


def main():
    columns, streams, capture = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    command = sys.argv[sys.argv.index("--") + 1:]
    master, slave = pty.openpty()
    tty.setraw(slave)  # the bytes exactly as written: no CR added before LF
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    with open(capture + ".stdout", "wb") as out_file, open(capture + ".stderr", "wb") as err_file:
        child = subprocess.Popen(
            command,
            stdin=subprocess.DEVNULL,
            stdout=slave if streams in ("stdout", "both") else out_file,
            stderr=slave if streams in ("stderr", "both") else err_file)
    os.close(slave)
    received = bytearray()
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the child and its copies of the slave are gone
            break
        if not chunk:
            break
        received += chunk
    status = child.wait()
    with open(capture, "wb") as screen:
        screen.write(received)
    sys.exit(status if status >= 0 else 128 - status)


main()
