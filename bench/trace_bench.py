#!/usr/bin/env python3
"""Times gbtrox-cli --trace on deterministic 8 MiB ROMs, the trace alone in
memory and the whole traced listing, against the linear listing, and prints
medians.

Two ROMs: the listing benchmark's (runs of random bytes between padding, of
which a trace reaches little) and one whose every bank the trace walks from
end to end (nearly every byte decoded as code, each bank selected through a
routine and beginning with a call of a routine that reads a string after
it), the tracer's heaviest case. The trace alone is also given as a ratio to
the linear listing of the same ROM.

Usage: trace_bench.py GBTROX_CLI MAKE_ROM MAKE_TRACEABLE_ROM TRACE_TIME MEASURE WORK_DIR [ROUNDS]
"""
import os
import statistics
import subprocess
import sys

from bench_common import remove, timed


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    cli, make_rom, make_traceable, trace_time, measure, work = sys.argv[1:7]
    rounds = int(sys.argv[7]) if len(sys.argv) > 7 else 11
    os.makedirs(work, exist_ok=True)
    listing = os.path.join(work, "traced.txt")
    print(f"\ngbtrox-cli --trace, all four columns, --quiet; medians of {rounds} rounds "
          "after one warm-up")
    for name, maker in (("listing benchmark's", make_rom), ("fully traceable", make_traceable)):
        rom = os.path.join(work, "trace-8mib.gb")
        subprocess.run([maker, "8", rom], check=True)
        alone = subprocess.run([trace_time, rom, str(rounds)], check=True, capture_output=True,
                               text=True).stdout.strip()
        traced, linear, peaks = [], [], []
        for _ in range(rounds + 1):
            remove(listing)
            run = timed(measure, [cli, "--quiet", "--trace", rom, listing])
            traced.append(run.wall)
            peaks.append(run.peak)
            remove(listing)
            linear.append(timed(measure, [cli, "--quiet", rom, listing]).wall)
        remove(listing)
        remove(rom)
        median = lambda values: statistics.median(values[1:])
        print(f"\n8 MiB ROM, the {name}")
        alone_ms = float(alone.split()[0])
        print(f"  trace alone, in memory      {alone}")
        print(f"  --trace listing wall        {median(traced):8.3f} s")
        print(f"  linear listing wall         {median(linear):8.3f} s")
        print(f"  trace alone / linear        {alone_ms / 1000 / median(linear):8.2f}")
        print(f"  --trace peak RSS            {max(peaks[1:]):8.1f} MiB")


if __name__ == "__main__":
    main()
