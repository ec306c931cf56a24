#!/usr/bin/env python3
"""Reads an 8-bit RGBA or RGB PNG and says how it is drawn: its size, how
many pixels are partly transparent (edges blurred by scaling a larger
drawing down), and how many colours its opaque pixels have.

Usage: icon_pixels.py PNG             prints "WIDTH HEIGHT PARTLY_TRANSPARENT COLOURS"
       icon_pixels.py --colours PNG   prints the opaque pixels' colours, rrggbb a line
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit(f"{path}: only 8-bit RGB or RGBA PNGs without interlacing are read here")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + nearest) & 0xFF
        rows.append([tuple(line[x:x + channels]) + ((255,) if channels == 3 else ())
                     for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def main():
    colours_wanted = sys.argv[1] == "--colours"
    width, height, rows = read_png(sys.argv[-1])
    pixels = [pixel for row in rows for pixel in row]
    partly = sum(1 for pixel in pixels if 0 < pixel[3] < 255)
    colours = {pixel[:3] for pixel in pixels if pixel[3] == 255}
    if colours_wanted:
        for colour in sorted(colours):
            print("%02x%02x%02x" % colour)
    else:
        print(width, height, partly, len(colours))


main()
