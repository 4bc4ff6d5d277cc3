"""Prints every live record of a DBF table as dbfread reads it.

Usage: python3 dbfread_dump.py TABLE.dbf

One line per record, the fields separated by "|", each printed as:
None, True/False, integers in decimal, floats with repr(), dates and
date-times in ISO form, texts as they are. dbfread reads B fields of
dBASE III tables as dBASE IV binary memo references, which ours are not;
this script asks dbfread for their raw 8 bytes and unpacks the double itself.
"""
import datetime
import struct
import sys

from dbfread import DBF, FieldParser


class RawB(FieldParser):
    def parseB(self, field, data):
        return struct.unpack('<d', data)[0]


def show(value):
    if isinstance(value, datetime.datetime):
        return value.isoformat(' ')
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, datetime.date):
        return value.isoformat()
    return str(value)


table = DBF(sys.argv[1], encoding='latin-1', parserclass=RawB, char_decode_errors='strict')
print('fields:' + ','.join(table.field_names))
for record in table:
    print('|'.join(show(v) for v in record.values()))
