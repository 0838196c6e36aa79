"""The anchor of bench/xml-bench.sh: Python's xml.etree (expat) parsing and
writing the same documents that XmlBench measured, in the same run.

usage: xml_bench.py <folder with preference.xml and datagram.xml>
Prints "xml-bench etree <document> <operation> <docs/s>" lines.
"""

import sys
import time
import xml.etree.ElementTree as ElementTree


def measure(minimum_seconds, work):
    runs = 0
    start = time.perf_counter()
    while True:
        work()
        runs += 1
        elapsed = time.perf_counter() - start
        if elapsed >= minimum_seconds and runs >= 5:
            return runs / elapsed


def run(folder, name, minimum_seconds):
    with open(f"{folder}/{name}.xml", "rb") as source:
        data = source.read()
    loaded = ElementTree.fromstring(data)

    def serialise(root):
        return ElementTree.tostring(root, encoding="utf-8", xml_declaration=True)

    figures = {
        "parse": measure(minimum_seconds, lambda: ElementTree.fromstring(data)),
        "serialise": measure(minimum_seconds, lambda: serialise(loaded)),
        "round-trip": measure(minimum_seconds, lambda: serialise(ElementTree.fromstring(data))),
    }
    for operation, rate in figures.items():
        print(f"xml-bench etree {name} {operation} {rate:.1f}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run(sys.argv[1], "preference", 3.0)
    run(sys.argv[1], "datagram", 2.0)


if __name__ == "__main__":
    main()
