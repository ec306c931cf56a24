"""What the benchmark drivers share: one timed run through bench/measure,
and the settling of the page cache between runs."""
import os
import subprocess
import sys
from dataclasses import dataclass


@dataclass
class Timing:
    wall: float  # seconds
    user: float  # processor seconds in the program
    system: float  # processor seconds in the kernel for it
    peak: float  # MiB of resident memory at most


def timed(measure, argv, stdout_path=None):
    """Runs argv once through the timer MEASURE."""
    prefix = [measure] + (["--stdout", stdout_path] if stdout_path else [])
    done = subprocess.run(prefix + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    if done.returncode != 0:
        sys.exit(f"{argv[0]} exited with {done.returncode}: {done.stderr}")
    wall, user, system, peak_kib = done.stderr.split()[-4:]
    return Timing(float(wall), float(user), float(system), int(peak_kib) / 1024.0)


def remove(path):
    """Removes path and settles the page cache, so that no command is timed
    while the kernel writes back what an earlier one left dirty."""
    if os.path.exists(path):
        os.remove(path)
    os.sync()
