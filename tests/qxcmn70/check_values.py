#!/usr/bin/env python3
"""Second readings of the date and decimal values, by Python's datetime,
strftime and decimal and a Julian-calendar formula written here, through
the line-driven probe program given as the first argument."""
import datetime
import decimal
import random
import subprocess
import sys

PROBE = sys.argv[1]
ORDINAL_TO_JD = 1721425
failures = []


def run(args, lines):
    out = subprocess.run([PROBE] + args, input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout
    return out.split("\n")[:len(lines)]


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def julian_calendar(jd):
    """Year (astronomical), month, day of the Julian calendar."""
    c = jd + 32082
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    return d - 4800 + m // 10, m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1


def calendar():
    rng = random.Random(37)
    first = datetime.date(1582, 10, 15).toordinal() + ORDINAL_TO_JD
    last = datetime.date(2400, 12, 31).toordinal() + ORDINAL_TO_JD
    top = datetime.date(9999, 1, 1).toordinal() + ORDINAL_TO_JD
    jds = list(range(first, last + 1)) + [rng.randint(last, top) for _ in range(20000)]
    julian = [rng.randint(0, first - 1) for _ in range(20000)] + list(range(first - 400, first))
    answers = run(["calendar"], [str(j) for j in jds + julian])
    for jd, answer in zip(jds, answers[:len(jds)]):
        day = datetime.date.fromordinal(jd - ORDINAL_TO_JD)
        want = f"{day.year} 0 {day.month} {day.day} {day.isoweekday() % 7 + 1} {day.isocalendar()[1]}"
        got = answer.rsplit(" ", 0)[0]
        check(f"jd {jd}", got, want)
    for jd, answer in zip(julian, answers[len(jds):]):
        y, m, d = julian_calendar(jd)
        year, bc = (y, 0) if y > 0 else (1 - y, 1)
        want = f"{year} {bc} {m} {d} {(jd + 1) % 7 + 1}"
        check(f"julian jd {jd}", " ".join(answer.split()[:5]), want)


def picture_to_strftime(picture):
    table = [("dddd", "%A"), ("ddd", "%a"), ("dd", "%d"), ("d", "%-d"), ("MMMM", "%B"), ("MMM", "%b"),
             ("MM", "%m"), ("M", "%-m"), ("yyyy", "%Y"), ("yy", "%y"), ("hh", "%I"), ("h", "%-I"),
             ("HH", "%H"), ("H", "%-H"), ("mm", "%M"), ("m", "%-M"), ("ss", "%S"), ("s", "%-S"),
             ("tt", "%p")]
    out, i = "", 0
    while i < len(picture):
        for token, directive in table:
            if picture.startswith(token, i):
                out += directive
                i += len(token)
                break
        else:
            out += picture[i]
            i += 1
    return out


def display():
    cases = [("M/d/yyyy", "h:mm:ss tt"), ("dddd, MMMM dd, yyyy", "hh:mm tt"), ("dd-MMM-yy", "HH:mm:ss"),
             ("yyyy.MM.dd ddd", "H:m:s")]
    start = int(datetime.datetime(2007, 1, 1, 13, 5, 9, tzinfo=datetime.timezone.utc).timestamp())
    instants = [start + day * 86400 for day in range(365)] + [start - 13 * 3600 + h * 3600 for h in range(24)]
    for date_picture, time_picture in cases:
        answers = run(["display", date_picture, time_picture], [f"{s} 1" for s in instants])
        fmt = picture_to_strftime(date_picture) + " " + picture_to_strftime(time_picture)
        for s, answer in zip(instants, answers):
            want = datetime.datetime.fromtimestamp(s, datetime.timezone.utc).strftime(fmt)
            check(f"display {date_picture} {time_picture} {s}", answer, want)


def swap(text):
    return text.translate(str.maketrans({",": ".", ".": ","}))


def decimals():
    rng = random.Random(3737)
    numbers = []
    for _ in range(3000):
        integer = str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(rng.randint(0, 254)))
        fraction = "".join(rng.choice("0123456789") for _ in range(rng.randint(0, 255)))
        sign = rng.choice(["", "-"])
        numbers.append(sign + integer + ("." + fraction if fraction else ""))
    # C form -> regional with groups, as format(Decimal, ',') with the symbols swapped.
    answers = run(["decimal"], ["R " + n for n in numbers])
    decimal.getcontext().prec = 600
    for n, answer in zip(numbers, answers):
        check(f"regional {n[:20]}", answer, swap(format(decimal.Decimal(n), ",")))
    # and back.
    back = run(["decimal"], ["C " + a for a in answers])
    for n, answer in zip(numbers, back):
        check(f"back to C {n[:20]}", answer, n)
    # Exponents move the symbol as scaleb does.
    requests, expected = [], []
    for n in numbers[:1500]:
        shift = rng.randint(-40, 40)
        requests.append(f"E{shift} {n}")
        expected.append((n, shift))
    for (n, shift), answer in zip(expected, run(["decimal"], requests)):
        integer = n.lstrip("-").split(".")[0]
        fraction = n.split(".")[1] if "." in n else ""
        if shift > 0 and len(integer) + shift > 255 or shift < 0 and len(fraction) - shift > 255:
            check(f"exponent {shift} kept {n[:20]}", answer, swap(n))
            continue
        got = decimal.Decimal(swap(answer))
        check(f"exponent {shift} of {n[:20]}", got, decimal.Decimal(n).scaleb(shift))


def from_string():
    rng = random.Random(4242)
    utc = datetime.timezone.utc
    low = int(datetime.datetime(1970, 1, 2, tzinfo=utc).timestamp())
    high = int(datetime.datetime(2038, 1, 18, tzinfo=utc).timestamp())
    texts, want = [], []
    for _ in range(1500):
        t = datetime.datetime.fromtimestamp(rng.randint(low, high), utc)
        day = datetime.datetime(t.year, t.month, t.day, tzinfo=utc)
        forms = [(f"{t.month}/{t.day}/{t.year}", day), (f"{t:%B} {t.day}, {t.year} {t.hour}:{t.minute:02d}",
                 day.replace(hour=t.hour, minute=t.minute)), (f"{t.day}-{t:%b}-{t.year}", day),
                 (t.strftime("%A, %B %d, %Y"), day)]
        for text, when in forms:
            texts.append(text)
            want.append(str(int(when.timestamp())))
    for text, got, expected in zip(texts, run(["fromstring"], texts), want):
        check(f"FromString {text}", got, expected)


calendar()
display()
from_string()
decimals()
for f in failures[:40]:
    print(f)
print(f"{len(failures)} differences")
sys.exit(1 if failures else 0)
