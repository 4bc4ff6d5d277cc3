#!/usr/bin/python3
"""Shows what a folder of DBF files holds: every table with its record count
and fields, then a few rows of one table. Reads the files with dbfread, a
DBF reader independent of Tarnwell.

    demo/show_dbf.py FOLDER [TABLE [ROWS]]
"""
import os
import sys

import struct

from dbfread import DBF, FieldParser


class Parser(FieldParser):
    # A B field of 8 bytes holds a double. dbfread takes B for a memo
    # reference unless the file is a Visual FoxPro one.
    def parseB(self, field, data):
        if field.length == 8:
            return struct.unpack("<d", data)[0]
        return super().parseB(field, data)


def open_table(path):
    # Text decoded in the encoding the table's ".cpg" file names (the
    # program writes one beside every table); Latin-1, which refuses no
    # byte, for a table without one.
    encoding = "latin-1"
    cpg = os.path.splitext(path)[0] + ".cpg"
    if os.path.exists(cpg):
        with open(cpg) as f:
            name = f.read().strip()
        encoding = name if name.upper() == "UTF-8" else "cp" + name
    return DBF(path, encoding=encoding, parserclass=Parser, char_decode_errors="replace")


def short(value, width=24):
    if value is None:
        return ""
    if isinstance(value, bytes):
        text = "<%d bytes>" % len(value)
    else:
        text = str(value)
    text = text.replace("\r", " ").replace("\n", " ")
    return text if len(text) <= width else text[: width - 3] + "..."


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "demo-out"
    show = sys.argv[2] if len(sys.argv) > 2 else "CUSTOMERS"
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 5

    files = sorted(f for f in os.listdir(folder) if f.lower().endswith(".dbf"))
    print("%-22s %8s  %s" % ("file", "records", "fields (name type length[.decimals])"))
    for f in files:
        t = open_table(os.path.join(folder, f))
        memo = os.path.splitext(f)[0] + ".dbt"
        fields = ", ".join(
            "%s %s%d%s" % (x.name, x.type, x.length, (".%d" % x.decimal_count) if x.decimal_count else "")
            for x in t.fields)
        note = "  + " + memo if os.path.exists(os.path.join(folder, memo)) else ""
        print("%-22s %8d  %s%s" % (f, len(t), fields, note))

    path = os.path.join(folder, show + ".dbf")
    if not os.path.exists(path):
        return
    t = open_table(path)
    names = t.field_names
    print()
    print("First %d rows of %s.dbf:" % (rows, show))
    cells = [[short(r[n]) for n in names] for _, r in zip(range(rows), t)]
    widths = [max([len(n)] + [len(c[i]) for c in cells]) for i, n in enumerate(names)]
    print("  ".join(n.ljust(w) for n, w in zip(names, widths)))
    for c in cells:
        print("  ".join(v.ljust(w) for v, w in zip(c, widths)))

    types = os.path.join(folder, "ALL_TYPES.dbf")
    if os.path.exists(types):
        print()
        print("ALL_TYPES.dbf, first row (one field a line):")
        t = open_table(types)
        row = next(iter(t))
        for f in t.fields:
            print("  %-10s %s%-4d %s" % (f.name, f.type, f.length, short(row[f.name], 50)))

    docs = os.path.join(folder, "DOCUMENTS.dbf")
    if os.path.exists(docs):
        print()
        for r in open_table(docs):
            body, att = r.get("BODY"), r.get("ATTACHMENT")
            # Binary data is kept in the memo file as "0x" and hexadecimal digits.
            nbytes = (len(att) - 2) // 2 if att and att.startswith("0x") else 0
            print("DOCUMENTS #%s %-28s BODY: %6d characters  ATTACHMENT: %5d bytes" % (
                r["DOC_ID"], short(r["TITLE"], 28), len(body or ""), nbytes))


if __name__ == "__main__":
    main()
