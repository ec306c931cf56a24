#!/usr/bin/env python3
"""Times every mode of gbtrox-cli against the plain listing of the same ROM
in the same rounds, to /dev/null and to a file, and prints each mode's time
and peak memory as ratios to the listing's; then the batch (--output-dir)
at -j 1, 2, 4 and 8, with where its time goes.

The modes run on the deterministic 8 MiB ROM of the listing benchmark, but
--syntax sdas on its 4 MiB form (sdasgb numbers 256 banks) and --trace on a
ROM the trace walks whole (make_traceable_rom). The targets the table is
read against: every mode within 1.5 x the listing's time, and a peak memory
of at most 8 MiB more than the ROM's size.

Usage: modes_bench.py GBTROX_CLI MAKE_ROM MAKE_TRACEABLE_ROM MEASURE WORK_DIR [ROUNDS]
"""
import os
import random
import shutil
import statistics
import subprocess
import sys

from bench_common import remove, timed

MIB = 1 << 20
TIME_TARGET = 1.5  # times the plain listing's
MEMORY_ALLOWANCE = 8  # MiB above the ROM's size


def write_sym(path, rom_size, count):
    """A .sym of `count` names at seeded places: most in the ROM, some in RAM."""
    rng = random.Random(0x5171)
    banks = max(1, rom_size // 0x4000)
    with open(path, "w") as out:
        for i in range(count):
            if i % 10 == 9:
                out.write(f"00:{0xC000 + rng.randrange(0x2000):04X} wRam{i}\n")
                continue
            bank = rng.randrange(banks)
            address = rng.randrange(0x4000) + (0x4000 if bank else 0)
            out.write(f"{bank:02X}:{address:04X} Name{i}\n")


def median_ratio(pairs):
    return statistics.median(a / b for a, b in pairs)


def compare(measure, cli, rom, args, destination, work, rounds):
    """Rounds of the plain listing and of the mode in turn; returns the
    medians of both and of the rounds' ratios, and both peaks."""
    plain, mode, pairs, cpu_pairs = [], [], [], []
    plain_peak = mode_peak = 0.0
    for round_ in range(rounds + 1):  # the first round only warms the caches
        runs = []
        for extra in ([], args):
            out = destination or os.path.join(work, "out.txt")
            remove(os.path.join(work, "out.txt"))
            runs.append(timed(measure, [cli, "--quiet"] + extra + [rom, out]))
        if round_ == 0:
            continue
        plain.append(runs[0].wall)
        mode.append(runs[1].wall)
        pairs.append((runs[1].wall, runs[0].wall))
        cpu_pairs.append((runs[1].user + runs[1].system, runs[0].user + runs[0].system))
        plain_peak = max(plain_peak, runs[0].peak)
        mode_peak = max(mode_peak, runs[1].peak)
    remove(os.path.join(work, "out.txt"))
    return {"plain": statistics.median(plain), "mode": statistics.median(mode),
            "ratio": median_ratio(pairs), "cpu_ratio": median_ratio(cpu_pairs),
            "plain_peak": plain_peak, "mode_peak": mode_peak}


def modes_table(cli, make_rom, make_traceable, measure, work, rounds):
    roms = {}
    for name, maker, mib in (("8 MiB", make_rom, 8), ("4 MiB", make_rom, 4),
                             ("8 MiB traceable", make_traceable, 8)):
        path = os.path.join(work, f"rom-{mib}-{len(roms)}.gb")
        subprocess.run([maker, str(mib), path], check=True)
        roms[name] = path
    sym = os.path.join(work, "names.sym")
    write_sym(sym, 8 * MIB, 10_000)
    written = os.path.join(work, "written.sym")
    modes = [
        ("--bank-address", "8 MiB", ["--bank-address"]),
        ("--hw-names", "8 MiB", ["--hw-names"]),
        ("--sym (10,000 names)", "8 MiB", ["--sym", sym]),
        ("--write-sym", "8 MiB", ["--write-sym", written]),
        ("--syntax gas", "8 MiB", ["--syntax", "gas"]),
        ("--syntax rgbds", "8 MiB", ["--syntax", "rgbds"]),
        ("--syntax sdas", "4 MiB", ["--syntax", "sdas"]),
        ("--trace", "8 MiB traceable", ["--trace"]),
    ]
    print(f"\nEvery mode against the plain listing of the same ROM, all four columns, --quiet;")
    print(f"medians of {rounds} rounds after one warm-up, each round's ratio taken in that round")
    print(f"(targets: {TIME_TARGET} x the listing's time; peak at most the ROM's size + "
          f"{MEMORY_ALLOWANCE} MiB); cpu: the processor time, program and kernel, to /dev/null,\n"
          f"over the listing's, which shows what helper threads cost beside the wall time\n")
    header = (f"{'mode':22} {'ROM':16} {'/dev/null':>9} {'x list':>7} {'cpu x':>6} {'file':>8}"
              f" {'x list':>7} {'peak MiB':>9} {'x list':>7} {'limit':>6}")
    print(header)
    print("-" * len(header))
    plain_rows = {}
    for name, rom_name, args in modes:
        rom = roms[rom_name]
        to_null = compare(measure, cli, rom, args, os.devnull, work, rounds)
        to_file = compare(measure, cli, rom, args, None, work, rounds)
        if rom_name not in plain_rows:
            plain_rows[rom_name] = (to_null, to_file)
        limit = os.path.getsize(rom) / MIB + MEMORY_ALLOWANCE
        peak = max(to_null["mode_peak"], to_file["mode_peak"])
        plain_peak = max(to_null["plain_peak"], to_file["plain_peak"])
        marks = ("" if to_null["ratio"] <= TIME_TARGET and to_file["ratio"] <= TIME_TARGET
                 else "  time over target") + ("" if peak <= limit else "  memory over limit")
        print(f"{name:22} {rom_name:16} {to_null['mode']:8.3f}s {to_null['ratio']:7.2f}"
              f" {to_null['cpu_ratio']:6.2f} {to_file['mode']:7.3f}s {to_file['ratio']:7.2f} {peak:9.1f}"
              f" {peak / plain_peak:7.2f} {limit:6.1f}{marks}")
        remove(written)
    for rom_name, (to_null, to_file) in plain_rows.items():
        peak = max(to_null["plain_peak"], to_file["plain_peak"])
        print(f"{'listing':22} {rom_name:16} {to_null['plain']:8.3f}s {1:7.2f} {1:6.2f}"
              f" {to_file['plain']:7.3f}s {1:7.2f} {peak:9.1f} {1:7.2f}")
    for path in list(roms.values()) + [sym]:
        remove(path)


def batch_table(cli, make_rom, measure, work, rounds):
    """--output-dir over 16 ROMs of 1 MiB at -j 1, 2, 4 and 8."""
    roms = []
    first = os.path.join(work, "batch-0.gb")
    subprocess.run([make_rom, "1", first], check=True)
    for i in range(16):
        path = os.path.join(work, f"batch-{i}.gb")
        if i:
            shutil.copyfile(first, path)
        roms.append(path)
    out_dir = os.path.join(work, "listings")
    print(f"\nThe batch: --output-dir over {len(roms)} ROMs of 1 MiB, medians of {rounds} rounds;")
    print("user and system are processor seconds over the whole batch, busy their sum over the")
    print("wall time (how many processors it kept at work)\n")
    header = f"{'-j':>3} {'wall':>8} {'speed-up':>9} {'user':>8} {'system':>8} {'busy':>6}"
    print(header)
    print("-" * len(header))
    one = None
    for jobs in (1, 2, 4, 8):
        runs = []
        for round_ in range(rounds + 1):
            shutil.rmtree(out_dir, ignore_errors=True)
            os.makedirs(out_dir)
            os.sync()
            run = timed(measure, [cli, "--quiet", "--output-dir", out_dir, "-j", str(jobs)] + roms)
            if round_:
                runs.append(run)
        wall = statistics.median(r.wall for r in runs)
        user = statistics.median(r.user for r in runs)
        system = statistics.median(r.system for r in runs)
        one = one or wall
        print(f"{jobs:3} {wall:7.3f}s {one / wall:8.2f}x {user:7.3f}s {system:7.3f}s"
              f" {(user + system) / wall:6.2f}")
    shutil.rmtree(out_dir, ignore_errors=True)
    for path in roms:
        remove(path)


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    cli, make_rom, make_traceable, measure, work = sys.argv[1:6]
    rounds = int(sys.argv[6]) if len(sys.argv) > 6 else 15
    os.makedirs(work, exist_ok=True)
    modes_table(cli, make_rom, make_traceable, measure, work, rounds)
    batch_table(cli, make_rom, measure, work, rounds)


if __name__ == "__main__":
    main()
