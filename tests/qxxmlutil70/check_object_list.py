#!/usr/bin/env python3
"""Lists the objects of a definition document with xml.etree, independently
of the kit's reader, and checks the list against the rows the reader's test
expects: kind, name and application of each object in document order (the
test leaves the field objects out where it compares object lists)."""
import sys
import xml.etree.ElementTree as ET

# Object element: (kind code, path of the element that holds its name).
KINDS = {
    'form': (0x40000001, 'formName'),
    'filter': (0x40000005, 'filterName'),
    'activeLink': (0x40000006, 'activeLinkName'),
    'menu': (0x40000008, 'menuName'),
    'escalation': (0x40000009, 'escalationName'),
    'distributedMapping': (0x4000000a, 'distributedMappingName'),
    'container': (0x4000000c, 'containerName'),
    'distributedPool': (0x4000000d, 'distributedPoolName'),
    'vui': (0x4000000e, 'formName'),
    'field': (0x4000000f, 'definition/fieldName'),
    'formData': (0x4000001e, 'formName'),
    'lockBlock': (0x4000001f, 'lockBlockName'),
}
APPLICATION = 0x40000010


def listed(path):
    out = []

    def objects(parent, application):
        for element in parent:
            kind, name_path = KINDS[element.tag]
            name = element.find(name_path)
            out.append((kind, name.text or '' if name is not None else '', application))

    root = ET.parse(path).getroot()
    for element in root:
        if element.tag == 'application':
            name = element.get('name', '')
            out.append((APPLICATION, name, ''))
            objects(element, name)
        else:
            objects([element], '')
    return out


def expected(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                kind, name, application = line.split('|')
                rows.append((int(kind, 16), name, application))
    return rows


def main(data):
    got = listed(data + '/object_list.xml')
    want = expected(data + '/object_list_rows.txt')
    if got != want:
        for g, w in zip(got, want):
            print(('   ' if g == w else '>> ') + repr(g) + ' / ' + repr(w))
        print(len(got), 'listed,', len(want), 'expected')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
