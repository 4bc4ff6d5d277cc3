"""Reads every table file of a folder with dbfread, as an independent check.

Usage: python3 dbf_dump_all.py FOLDER

For each ".dbf" file (sorted by name), prints either
    error<TAB>NAME<TAB>what went wrong
or
    table<TAB>NAME<TAB>RECORDS
followed by one line per record:
    row<TAB>FIELD<TAB>FIELD...
NAME is the file name without ".dbf". Fields are texts with surrounding
spaces removed, None as an empty text; backslash, tab and line feed are
escaped as \\, \t and \n. The whole table is read before anything of it is
printed, so a table that fails half-way prints only its error line.

dbfread takes a B field of a dBASE III table for a dBASE IV memo reference,
which ours is not, so B fields are unpacked here as doubles.
"""
import datetime
import os
import struct
import sys

from dbfread import DBF, FieldParser


class RawB(FieldParser):
    def parseB(self, field, data):
        return struct.unpack('<d', data)[0]


def show(value):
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


def main(folder):
    # Names are bytes on disk; they are printed as they are.
    names = sorted(f for f in os.listdir(folder) if f.lower().endswith('.dbf'))
    for file in names:
        name = os.fsencode(file[:-4]).decode('latin-1')
        try:
            table = DBF(os.path.join(folder, file), encoding='latin-1', parserclass=RawB,
                        char_decode_errors='strict')
            rows = ['\t'.join(show(v) for v in record.values()) for record in table]
        except Exception as e:  # any failure is what the caller wants to see
            print('error\t%s\t%s: %s' % (name, type(e).__name__, str(e).replace('\n', ' ')))
            continue
        print('table\t%s\t%d' % (name, len(rows)))
        for row in rows:
            print('row\t' + row)


if __name__ == '__main__':
    sys.stdout.reconfigure(encoding='latin-1', newline='\n')
    main(sys.argv[1])
