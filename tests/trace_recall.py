#!/usr/bin/env python3
"""Measures gbtrox-cli --trace against what a program really executes.

For each program (a ROM and the symbols its linker gave it) it runs the ROM
in mGBA's command-line debugger, whose trace command prints every instruction
the CPU executes, maps each executed instruction to its ROM offset (RAM
addresses through the program's copy symbols), and compares that with the
code and data lines of gbtrox-cli's traced listing.

The symbols, one "NAME VALUE" a line (VALUE in hexadecimal):
  copy_N_rom, copy_N_rom_end, copy_N_ram   bytes of the ROM copied to RAM and run there
  string_N                                 the start of a string that ends in 00

Printed per program: executed instruction starts found as code (recall),
executed bytes the listing shows as data, bytes of code never executed,
bytes of strings decoded as code.

Usage: trace_recall.py [--check] [--steps N] GBTROX_CLI MGBA WORK_DIR ROM:SYMBOLS...
With --check it exits 1 unless every program has a recall of 100 % and no
string decoded as code.
"""
import os
import re
import subprocess
import sys

BANK = 0x4000
TRACE_LINE = re.compile(r"PC: (?:([0-9A-F]+):)?([0-9A-F]{4}) \| ([0-9A-F]+):")
HEX_BYTE = re.compile(r"^[0-9A-F]{2}$")


def read_symbols(path):
    symbols = {}
    with open(path) as text:
        for line in text:
            words = line.split()
            if len(words) == 2:
                symbols[words[0]] = int(words[1], 16)
    return symbols


def copies_of(symbols):
    """(ROM offset, RAM address, length) of each copied block."""
    copies = []
    n = 0
    while f"copy_{n}_rom" in symbols:
        start = symbols[f"copy_{n}_rom"]
        copies.append((start, symbols[f"copy_{n}_ram"], symbols[f"copy_{n}_rom_end"] - start))
        n += 1
    return copies


def string_bytes(symbols, rom):
    found = set()
    for name, start in symbols.items():
        if re.fullmatch(r"string_\d+", name):
            end = rom.index(0, start)
            found.update(range(start, end + 1))
    return found


def rom_offset(bank, address, copies):
    if address < BANK:
        return address
    if address < 2 * BANK:
        return bank * BANK + address - BANK
    for rom, ram, length in copies:
        if ram <= address < ram + length:
            return rom + address - ram
    return None


def executed(mgba, rom_path, steps, copies, work):
    """Executed instruction starts and bytes, as ROM offsets, and the count
    of instructions run from RAM that no copy explains."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    log = os.path.join(work, os.path.basename(rom_path) + ".mgba")
    with open(log, "w") as out:
        subprocess.run([mgba, "-d", rom_path], input=f"trace {steps}\nquit\n", text=True,
                       stdout=out, stderr=subprocess.STDOUT, env=env, timeout=600, check=False)
    starts, covered, unexplained = set(), set(), 0
    with open(log) as text:
        for line in text:
            match = TRACE_LINE.search(line)
            if not match:
                continue
            bank = int(match.group(1) or "0", 16)
            offset = rom_offset(bank, int(match.group(2), 16), copies)
            if offset is None:
                unexplained += 1
                continue
            starts.add(offset)
            covered.update(range(offset, offset + len(match.group(3)) // 2))
    return starts, covered, unexplained


def listed(cli, rom_path, work):
    """The instruction starts and the bytes of code of the traced listing."""
    listing = os.path.join(work, os.path.basename(rom_path) + ".lst")
    subprocess.run([cli, "--quiet", "--trace", "--no-dec", rom_path, listing], check=True)
    starts, code = set(), set()
    with open(listing, encoding="latin-1") as text:
        for line in list(text)[4:]:
            words = line.split()
            if not words:
                continue
            offset = int(words[0], 16)
            count = 0
            while 1 + count < len(words) and HEX_BYTE.match(words[1 + count]):
                count += 1
            if 1 + count < len(words) and words[1 + count] in ("db", "dw"):
                continue  # data: bytes, or a word of a jump table
            starts.add(offset)
            code.update(range(offset, offset + count))
    return starts, code


def measure(cli, mgba, work, steps, rom_path, symbols_path):
    symbols = read_symbols(symbols_path)
    copies = copies_of(symbols)
    with open(rom_path, "rb") as f:
        rom = f.read()
    run_starts, run_bytes, unexplained = executed(mgba, rom_path, steps, copies, work)
    code_starts, code_bytes = listed(cli, rom_path, work)
    strings = string_bytes(symbols, rom)
    return {
        "program": os.path.splitext(os.path.basename(rom_path))[0],
        "executed": len(run_starts),
        "found": len(run_starts & code_starts),
        "run_as_data": len(run_bytes - code_bytes),
        "never_run": len(code_bytes - run_bytes),
        "strings": len(strings),
        "strings_as_code": len(strings & code_bytes),
        "unexplained": unexplained,
    }


def main():
    args = sys.argv[1:]
    check = "--check" in args
    if check:
        args.remove("--check")
    steps = 400000
    if "--steps" in args:
        at = args.index("--steps")
        steps = int(args[at + 1])
        del args[at:at + 2]
    if len(args) < 4:
        sys.exit(__doc__)
    cli, mgba, work = args[:3]
    os.makedirs(work, exist_ok=True)
    rows = []
    for program in args[3:]:
        rom_path, symbols_path = program.split(":")
        rows.append(measure(cli, mgba, work, steps, rom_path, symbols_path))
    print("| program | executed starts found as code | executed bytes listed as data "
          "| code bytes never executed | string bytes decoded as code |")
    print("|---|---|---|---|---|")
    ok = True
    for row in rows:
        recall = 100.0 * row["found"] / row["executed"] if row["executed"] else 0.0
        print(f"| {row['program']} | {row['found']} of {row['executed']} ({recall:.1f} %) "
              f"| {row['run_as_data']} | {row['never_run']} "
              f"| {row['strings_as_code']} of {row['strings']} |")
        if row["unexplained"]:
            print(f"  ({row['unexplained']} instructions run from RAM outside every copy)")
        if row["executed"] == 0 or row["found"] != row["executed"] or row["strings_as_code"]:
            ok = False
    if check and not ok:
        print("trace_recall: a program's code was missed or a string decoded as code")
        sys.exit(1)


if __name__ == "__main__":
    main()
