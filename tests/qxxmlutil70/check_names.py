#!/usr/bin/env python3
"""Checks the vocabulary of the definition format: 715 distinct names with
ids 1 to 715 in order, the ids other tables rely on, and the spread of the
names over the 719 buckets of the reader's hash (sum of signed bytes)."""
import re
import sys
from collections import Counter


def main(path):
    rows = re.findall(r'^QX_XML_NAME\((\d+), (\w+), "([^"]+)"\)', open(path).read(), re.M)
    ids = [int(r[0]) for r in rows]
    names = [r[2] for r in rows]
    assert ids == list(range(1, 716)), 'ids 1 to 715 in order'
    assert len(set(names)) == 715, 'names are distinct'
    by_name = dict(zip(names, ids))
    for name, expected in [('absoluteOrder', 1), ('qxDocVersion', 19), ('date', 127), ('decrpyt', 140),
                           ('embeded', 181), ('gDay', 269), ('gMonth', 270), ('gMonthDay', 271),
                           ('gYear', 272), ('gYearMonth', 273), ('property localize=true', 521),
                           ('root', 566), ('xsi:type', 713), ('year', 715)]:
        assert by_name[name] == expected, (name, by_name[name], expected)

    def bucket(name):
        total = sum(b - 256 if b > 127 else b for b in name.encode())
        return total % 719
    chains = Counter(bucket(n) for n in names)
    assert len(chains) == 422, len(chains)
    assert max(chains.values()) == 7, max(chains.values())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
