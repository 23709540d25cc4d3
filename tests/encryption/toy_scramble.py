#!/usr/bin/env python3
"""Copies a VIDEO_TS folder with its video and audio sectors scrambled by a toy cipher, the way a
CSS disc copied without decryption looks: each sector whose first PES packet is video or audio
gets its scrambling-control bits set and every byte from 0x80 on changed (toyscramble.h, which
the libdvdcss test double uses to undo it). IFO and BUP files are copied as they are.

Usage: toy_scramble.py SOURCE_VIDEO_TS TARGET_VIDEO_TS"""
import os
import shutil
import sys

SECTOR = 2048
SCRAMBLED_FROM = 0x80
FLAG_BYTE = 0x14
KEY = bytes((0x5A + 29 * i) & 0xFF for i in range(SECTOR))


def scrambles(sector):
    if sector[0:4] != b"\x00\x00\x01\xba" or sector[13] & 7:
        return False  # CSS places the PES header right after a pack header without stuffing
    if sector[14:17] != b"\x00\x00\x01":
        return False
    stream = sector[17]
    if not (stream == 0xE0 or stream == 0xBD or 0xC0 <= stream <= 0xC7):
        return False
    if sector[FLAG_BYTE] & 0xC0 != 0x80 or sector[FLAG_BYTE] & 0x30:
        return False
    return 23 + sector[22] <= SCRAMBLED_FROM  # the PES header itself stays readable


def scramble_vob(source, target):
    count = 0
    with open(source, "rb") as src, open(target, "wb") as out:
        while True:
            sector = bytearray(src.read(SECTOR))
            if not sector:
                break
            if len(sector) == SECTOR and scrambles(sector):
                sector[FLAG_BYTE] |= 0x10
                for i in range(SCRAMBLED_FROM, SECTOR):
                    sector[i] ^= KEY[i]
                count += 1
            out.write(sector)
    return count


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    staging = target + ".part"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    scrambled = 0
    for name in sorted(os.listdir(source)):
        if name.upper().endswith(".VOB"):
            scrambled += scramble_vob(os.path.join(source, name), os.path.join(staging, name))
        else:
            shutil.copyfile(os.path.join(source, name), os.path.join(staging, name))
    if scrambled == 0:
        sys.exit("toy_scramble.py: no sector of %s could be scrambled" % source)
    shutil.rmtree(target, ignore_errors=True)
    os.rename(staging, target)


if __name__ == "__main__":
    main()
