#!/usr/bin/env python3
"""Checks the rows the date and time tests use, independently of the kit:
each dateTime text against zoneinfo, each Julian day against a count of
days in the Julian calendar (before 1582-10-15) or the Gregorian one."""
import sys
from datetime import datetime
from zoneinfo import ZoneInfo


def rows(path):
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#'):
                yield line.split('|')


def jdn(y, m, d):
    a = (14 - m) // 12
    y2, m2 = y + 4800 - a, m + 12 * a - 3
    days = d + (153 * m2 + 2) // 5 + 365 * y2 + y2 // 4
    if (y, m, d) >= (1582, 10, 15):
        return days - y2 // 100 + y2 // 400 - 32045
    return days - 32083


def main(data):
    bad = 0
    for zone, stamp, text in rows(data + '/datetime_rows.txt'):
        stamp = max(int(stamp), 0)
        parsed = datetime.fromisoformat(text.replace('Z', '+00:00'))
        local = datetime.fromtimestamp(stamp, ZoneInfo(zone))
        if parsed.timestamp() != stamp or parsed.utcoffset() != local.utcoffset() or \
                parsed.replace(tzinfo=None) != local.replace(tzinfo=None):
            print('dateTime row wrong:', zone, stamp, text)
            bad += 1
    for text, day in rows(data + '/julian_rows.txt'):
        sign = -1 if text.startswith('-') else 1
        y, m, d = (int(p) for p in text.lstrip('-').split('-'))
        if jdn(sign * y, m, d) != int(day):
            print('Julian row wrong:', text, day)
            bad += 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
