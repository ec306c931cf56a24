#!/usr/bin/env python3
"""Runs a command with standard error, standard output or both on a new
pseudo-terminal of a given width, the controlling terminal of the command's
session (so /dev/tty is that terminal, as in a terminal window), and saves
the bytes the terminal received.

Usage: pty_run.py COLUMNS[:NARROWER] STREAMS CAPTURE -- COMMAND...
  STREAMS: stderr, stdout or both; a stream not on the terminal goes to
  CAPTURE.stdout or CAPTURE.stderr. COLUMNS 0 leaves the width unset. With
  NARROWER the terminal is made that narrow once its first bytes arrived,
  and CAPTURE.narrowed holds how many bytes had arrived by then.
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


def set_width(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def main():
    widths, streams, capture = sys.argv[1], sys.argv[2], sys.argv[3]
    columns, _, narrower = widths.partition(":")
    command = sys.argv[sys.argv.index("--") + 1:]
    master, slave = pty.openpty()
    tty.setraw(slave)  # the bytes exactly as written: no CR added before LF
    set_width(slave, int(columns))

    def control_terminal():
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    with open(capture + ".stdout", "wb") as out_file, open(capture + ".stderr", "wb") as err_file:
        child = subprocess.Popen(
            command,
            stdin=subprocess.DEVNULL,
            stdout=slave if streams in ("stdout", "both") else out_file,
            stderr=slave if streams in ("stderr", "both") else err_file,
            start_new_session=True,
            preexec_fn=control_terminal)
    os.close(slave)  # the read below ends once the child's copies are gone
    received = bytearray()
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the child and its copies of the slave are gone
            break
        if not chunk:
            break
        received += chunk
        if narrower:
            set_width(master, int(narrower))
            with open(capture + ".narrowed", "w") as narrowed:
                narrowed.write(str(len(received)))
            narrower = ""
    status = child.wait()
    with open(capture, "wb") as screen:
        screen.write(received)
    sys.exit(status if status >= 0 else 128 - status)


main()
