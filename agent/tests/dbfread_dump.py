#!/usr/bin/python3
"""Prints a DBF table as an independent reader (dbfread) sees it, for the
agent's end-to-end tests:

    records N
    fields NAME:TYPE:LENGTH ...
    then one line per record, the values separated by " | "

Memo texts are printed whole; a B field of 8 bytes is a double.
"""
import struct
import sys

from dbfread import DBF, FieldParser


class Parser(FieldParser):
    def parseB(self, field, data):
        if field.length == 8:
            return struct.unpack("<d", data)[0]
        return super().parseB(field, data)


def show(v):
    if v is None:
        return ""
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)


table = DBF(sys.argv[1], encoding="latin-1", parserclass=Parser)
rows = list(table)
print("records %d" % len(rows))
print("fields " + " ".join("%s:%s:%d" % (f.name, f.type, f.length) for f in table.fields))
for r in rows:
    print(" | ".join(show(r[n]) for n in table.field_names))
