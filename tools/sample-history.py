#!/usr/bin/env python3
"""Writes an export-file-like connection history with N records to stdout
(about 200 bytes a record), for demos and benchmarks."""
import random
import sys


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = random.Random(20261216)
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<Preference><Connections>']
    for i in range(count):
        password = "".join(rng.choice(alphabet) for _ in range(96))
        line = ('<Connection Name="DVR-%04d" Host="192.168.%d.%d" Port="%d" User="%s" Password="%s=="'
                % (i, rng.randrange(256), rng.randrange(256), 80 + rng.randrange(9000),
                   rng.choice(["admin", "operator", "guest", "viewer"]), password))
        if i % 3 == 0:
            uid = "".join(rng.choice(alphabet[:26]) for _ in range(20))
            line += ' ID="%s" MAC="00:1A:%02X:%02X:%02X:%02X"' % (uid, *(rng.randrange(256) for _ in range(4)))
        out.append(line + "/>")
    out.append("</Connections></Preference>\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
