#!/usr/bin/python3
"""Prints DBF tables as dbfread, a reader independent of ours, sees them.

Usage:
    python3 dbfread_dump.py TABLE.dbf
        "fields:" and the field names separated by ",", then one line per
        live record, the values separated by "|": None, True/False,
        integers in decimal, floats with repr(), dates and date-times in
        ISO form, texts as they are.
    python3 dbfread_dump.py --summary TABLE.dbf
        "records N", "fields NAME:TYPE:LENGTH ...", then one line per
        record, the values separated by " | ": None as an empty text, a
        float with no fraction as an integer, memo texts whole.
    python3 dbfread_dump.py --folder FOLDER
        For each ".dbf" file of the folder (sorted by name) either
            error<TAB>NAME<TAB>what went wrong
        or
            table<TAB>NAME<TAB>RECORDS
        followed by one line per record:
            row<TAB>FIELD<TAB>FIELD...
        NAME is the file name without ".dbf". Fields are texts with
        surrounding spaces removed, None as an empty text; backslash, tab
        and line feed are escaped as \\, \t and \n. The whole table is read
        before anything of it is printed, so a table that fails half-way
        prints only its error line.

Texts are decoded as Latin-1, so no byte is refused for its encoding.
dbfread takes a B field of a dBASE III table for a dBASE IV memo reference,
which ours is not: a B field of 8 bytes is unpacked here as a double.
"""
import argparse
import datetime
import os
import struct
import sys

from dbfread import DBF, FieldParser

DOUBLE_SIZE = 8


class Parser(FieldParser):
    def parseB(self, field, data):
        if field.length == DOUBLE_SIZE:
            return struct.unpack('<d', data)[0]
        return super().parseB(field, data)


def open_table(path):
    return DBF(path, encoding='latin-1', parserclass=Parser, char_decode_errors='strict')


def exact(value):
    if isinstance(value, datetime.datetime):
        return value.isoformat(' ')
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, datetime.date):
        return value.isoformat()
    return str(value)


def summary(value):
    if value is None:
        return ''
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def escaped(value):
    if value is None:
        return ''
    if isinstance(value, datetime.datetime):
        text = value.isoformat(' ')
    elif isinstance(value, datetime.date):
        text = value.isoformat()
    elif isinstance(value, bytes):
        text = value.decode('latin-1')
    else:
        text = str(value)
    text = text.strip(' ')
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')


def dump_records(path):
    table = open_table(path)
    print('fields:' + ','.join(table.field_names))
    for record in table:
        print('|'.join(exact(v) for v in record.values()))


def dump_summary(path):
    table = open_table(path)
    rows = list(table)
    print('records %d' % len(rows))
    print('fields ' + ' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in table.fields))
    for r in rows:
        print(' | '.join(summary(r[n]) for n in table.field_names))


def dump_folder(folder):
    sys.stdout.reconfigure(encoding='latin-1', newline='\n')
    # Names are bytes on disk; they are printed as they are.
    names = sorted(f for f in os.listdir(folder) if f.lower().endswith('.dbf'))
    for file in names:
        name = os.fsencode(file[:-4]).decode('latin-1')
        try:
            table = open_table(os.path.join(folder, file))
            rows = ['\t'.join(escaped(v) for v in record.values()) for record in table]
        except Exception as e:  # any failure is what the caller wants to see
            print('error\t%s\t%s: %s' % (name, type(e).__name__, str(e).replace('\n', ' ')))
            continue
        print('table\t%s\t%d' % (name, len(rows)))
        for row in rows:
            print('row\t' + row)


def main():
    parser = argparse.ArgumentParser(description='Prints DBF tables as dbfread sees them.')
    form = parser.add_mutually_exclusive_group()
    form.add_argument('--summary', action='store_true', help='record count, field layout and plain values')
    form.add_argument('--folder', action='store_true', help='every table of a folder, escaped')
    parser.add_argument('path', help='a table file, or a folder with --folder')
    args = parser.parse_args()
    if args.folder:
        dump_folder(args.path)
    elif args.summary:
        dump_summary(args.path)
    else:
        dump_records(args.path)


if __name__ == '__main__':
    main()
