#!/usr/bin/env python3
"""Times gbtrox-cli on deterministic 8 MiB and 32 MiB ROMs against copying
its listing and against GNU objdump's gbz80 mode, and prints medians; also
over the listing it wrote (which it empties first); on the 8 MiB ROM also
--syntax gas and --syntax rgbds, and GNU as, and rgbasm and rgblink, on the
sources they write.

Usage: listing_bench.py GBTROX_CLI MAKE_ROM MEASURE WORK_DIR [ROUNDS]
"""
import filecmp
import os
import shutil
import statistics
import subprocess
import sys

from bench_common import remove, timed

OBJDUMP = "z80-unknown-coff-objdump"
AS = "z80-unknown-coff-as"
RGBASM = "rgbasm"
RGBLINK = "rgblink"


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


def assemble_gas(source, rom, work):
    """GNU as on a gas source, once: its wall time, or None without it."""
    if shutil.which(AS) is None:
        return None
    obj = os.path.join(work, "source.o")
    wall = timed(MEASURE, [AS, "-march=gbz80", "-o", obj, source]).wall
    remove(obj)
    return wall


def assemble_rgbds(source, rom, work):
    """rgbasm and then rgblink on an RGBDS source, once, as its opening
    comment runs them: their wall times together, or None without them. The
    ROM they rebuild must be the ROM's bytes, or the time is of no use."""
    if shutil.which(RGBASM) is None or shutil.which(RGBLINK) is None:
        return None
    obj = os.path.join(work, "rom.o")
    rebuilt = os.path.join(work, "rebuilt.gb")
    symbols = os.path.join(work, "rebuilt.sym")
    wall = timed(MEASURE, [RGBASM, "-o", obj, source]).wall
    wall += timed(MEASURE, [RGBLINK, "-n", symbols, "-o", rebuilt, obj]).wall
    if not filecmp.cmp(rom, rebuilt, shallow=False):
        sys.exit(f"{RGBLINK}: {rebuilt} is not the bytes of {rom}")
    for path in (obj, rebuilt, symbols):
        remove(path)
    return wall


# The sources the benchmark times: the syntax, its file name, what its
# assemblers are called in the table and how they are timed on it.
SOURCES = (("gas", "source.s", "GNU as", assemble_gas),
           ("rgbds", "source.asm", "rgbasm + rgblink", assemble_rgbds))


def measure_source(cli, rom, work, rounds, syntax, name, assemble):
    """The assembler source writer over the same ROM: its wall time, and once
    the time its assemblers take on what it wrote."""
    source = os.path.join(work, name)
    walls, peaks = [], []
    for _ in range(rounds + 1):
        remove(source)
        run = timed(MEASURE, [cli, "--quiet", "--syntax", syntax, rom, source])
        walls.append(run.wall)
        peaks.append(run.peak)
    result = {"ours": statistics.median(walls[1:]), "peak": max(peaks[1:]),
              "source_mib": os.path.getsize(source) / (1 << 20), "as": assemble(source, rom, work)}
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
        sources = []
        if mib == 8:
            for syntax, name, assemblers, assemble in SOURCES:
                sources.append((syntax, assemblers,
                                measure_source(cli, rom, work, rounds, syntax, name, assemble)))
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
        for syntax, assemblers, source in sources:
            print(f"  --syntax {syntax:5} wall  {source['ours']:8.3f} s   "
                  f"({source['source_mib']:.0f} MiB source, peak RSS {source['peak']:.1f} MiB)")
            print(f"  --syntax {syntax:5} / listing {source['ours'] / r['ours']:5.2f}")
            if source["as"] is not None:
                print(f"  {assemblers} on that source {source['as']:7.3f} s   (once)")
            else:
                print(f"  ({assemblers} not found)")
    print(f"\n32 MiB / 8 MiB: time {results[32]['ours'] / results[8]['ours']:.2f} x "
          f"(linear is 4), peak memory {results[32]['peak'] / results[8]['peak']:.2f} x")


if __name__ == "__main__":
    main()
