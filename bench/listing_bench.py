#!/usr/bin/env python3
"""Times gbtrox-cli on deterministic 8 MiB and 32 MiB ROMs against copying
its listing and against GNU objdump's gbz80 mode, and prints medians; also
over the listing it wrote (which it empties first); on the 8 MiB ROM also
--syntax gas, and GNU as on the source it writes.

Usage: listing_bench.py GBTROX_CLI MAKE_ROM MEASURE WORK_DIR [ROUNDS]
"""
import os
import shutil
import statistics
import subprocess
import sys

from bench_common import remove, timed

OBJDUMP = "z80-unknown-coff-objdump"
AS = "z80-unknown-coff-as"


MEASURE = None  # the small process timer, set from the command line


def measure(cli, rom, work, rounds, with_objdump):
    listing = os.path.join(work, "listing.txt")
    copy = os.path.join(work, "listing-copy.txt")
    dumped = os.path.join(work, "objdump.txt")
    ours, overs, copies, peaks, objdumps = [], [], [], [], []
    for _ in range(rounds + 1):  # the first round only warms the caches
        remove(listing)
        run = timed(MEASURE, [cli, "--quiet", rom, listing])
        ours.append(run.wall)
        peaks.append(run.peak)
        # The same again over the listing just written, which the run empties.
        os.sync()
        overs.append(timed(MEASURE, [cli, "--quiet", rom, listing]).wall)
        remove(copy)
        copies.append(timed(MEASURE, ["cp", listing, copy]).wall)
        if with_objdump:
            remove(dumped)
            objdumps.append(
                timed(MEASURE, [OBJDUMP, "-b", "binary", "-m", "gbz80", "-D", rom], dumped).wall)
    listing_mib = os.path.getsize(listing) / (1 << 20)
    for path in (listing, copy, dumped):
        remove(path)
    median = lambda values: statistics.median(values[1:])
    return {
        "ours": median(ours),
        "over": median(overs),
        "cp": median(copies),
        # Each round's own ratio, so that a machine whose speed drifts
        # between rounds still compares like with like.
        "ratio": median([a / b for a, b in zip(ours, copies)]),
        "peak": max(peaks[1:]),
        "objdump": median(objdumps) if with_objdump else None,
        "listing_mib": listing_mib,
    }


def measure_source(cli, rom, work, rounds):
    """The assembler source writer over the same ROM: its wall time, and once
    the time GNU as takes to assemble what it wrote."""
    source = os.path.join(work, "source.s")
    walls, peaks = [], []
    for _ in range(rounds + 1):
        remove(source)
        run = timed(MEASURE, [cli, "--quiet", "--syntax", "gas", rom, source])
        walls.append(run.wall)
        peaks.append(run.peak)
    result = {"ours": statistics.median(walls[1:]), "peak": max(peaks[1:]),
              "source_mib": os.path.getsize(source) / (1 << 20), "as": None}
    if shutil.which(AS) is not None:
        obj = os.path.join(work, "source.o")
        result["as"] = timed(MEASURE, [AS, "-march=gbz80", "-o", obj, source]).wall
        remove(obj)
    remove(source)
    return result


def main():
    global MEASURE
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    cli, make_rom, MEASURE, work = sys.argv[1:5]
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 11
    os.makedirs(work, exist_ok=True)
    with_objdump = shutil.which(OBJDUMP) is not None
    print(f"gbtrox-cli, all four columns, --quiet; medians of {rounds} rounds after one warm-up")
    if not with_objdump:
        print(f"({OBJDUMP} not found: Debian's binutils-z80 brings it)")
    results = {}
    for mib in (8, 32):
        rom = os.path.join(work, f"bench-{mib}mib.gb")
        subprocess.run([make_rom, str(mib), rom], check=True)
        r = measure(cli, rom, work, rounds, with_objdump)
        results[mib] = r
        source = measure_source(cli, rom, work, rounds) if mib == 8 else None
        remove(rom)
        print(f"\n{mib} MiB ROM, {r['listing_mib']:.0f} MiB listing")
        print(f"  gbtrox-cli wall      {r['ours']:8.3f} s")
        print(f"  over an old listing  {r['over']:8.3f} s")
        print(f"  cp of the listing    {r['cp']:8.3f} s")
        print(f"  gbtrox-cli / cp      {r['ratio']:8.2f}   (median of the rounds' ratios)")
        if r["objdump"] is not None:
            print(f"  objdump gbz80 wall   {r['objdump']:8.3f} s")
            print(f"  speed-up over it     {r['objdump'] / r['ours']:8.1f} x")
        print(f"  gbtrox-cli peak RSS  {r['peak']:8.1f} MiB")
        if source is not None:
            print(f"  --syntax gas wall    {source['ours']:8.3f} s   "
                  f"({source['source_mib']:.0f} MiB source, peak RSS {source['peak']:.1f} MiB)")
            print(f"  --syntax gas / listing {source['ours'] / r['ours']:6.2f}")
            if source["as"] is not None:
                print(f"  GNU as on that source {source['as']:7.3f} s   (once)")
    print(f"\n32 MiB / 8 MiB: time {results[32]['ours'] / results[8]['ours']:.2f} x "
          f"(linear is 4), peak memory {results[32]['peak'] / results[8]['peak']:.2f} x")


if __name__ == "__main__":
    main()
