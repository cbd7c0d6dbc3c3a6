#!/usr/bin/env python3
"""Writes the payslip printer's record files: the company header cedn.tmp (one 1500-character
record) and the employee file lulf.tmp (one 3000-character record per employee), in the Windows
ANSI code page 1252.

    make_records.py OUTDIR                 the sample office: one company, five employees
    make_records.py OUTDIR --employees N   the same company with N generated employees
"""
import argparse
import os

HEADER_LENGTH = 1500
EMPLOYEE_LENGTH = 3000


def put(record, position, length, text, right=False):
    """Writes text into the 1-based field at position, blank-filled (or right-aligned) to length."""
    data = text.encode("cp1252")
    if len(data) > length:
        raise ValueError(f"{text!r} is longer than {length}")
    data = data.rjust(length) if right else data.ljust(length)
    record[position - 1:position - 1 + length] = data


def amount(value):
    return f"{value:9.2f}"


def header(employee_count):
    r = bytearray(b" " * HEADER_LENGTH)
    put(r, 2, 34, "Caffè Lungomare di Bàrberi S.n.c.")
    put(r, 36, 16, "ristorazione")
    put(r, 52, 16, "BRBNCL70A01H501U")
    put(r, 68, 11, "01234567890")
    put(r, 79, 10, "INAIL 4471")
    put(r, 89, 13, "INPS 7012345")
    put(r, 102, 13, "PAT 10293847")
    put(r, 115, 12, "CCNL Turismo")
    put(r, 127, 8, "01/05/26")
    put(r, 135, 8, "31/05/26")
    put(r, 143, 6, "000001")
    put(r, 149, 4, "2026")
    put(r, 153, 2, "05")
    put(r, 155, 24, "Via dei Cerchi 12")
    put(r, 179, 16, "00186 Roma RM")
    put(r, 198, 4, "0526")
    put(r, 202, 15, "MAGGIO")
    put(r, 217, 2, "00")
    # Field 22: its characters 25-33 and 34-53 are printed.
    put(r, 219, 54, "registro cedolini 2026  ".ljust(24) + "LUL-00426" + "Roma sede legale")
    put(r, 279, 14, "Agenzia Roma 1")
    put(r, 293, 8, "pag.ini.")
    put(r, 301, 8, "pag.fin.")
    put(r, 321, 6, str(employee_count), right=True)
    return bytes(r)


SAMPLE_PEOPLE = [
    ("Bàrberi Niccolò", "BRBNCL85M12H501Z", "Via Làmpedusa 3", "Roma", "00153", "RM", "Cuoco", "4", 1650.00),
    ("Perè Mariù", "PREMRA90A41F205X", "Corso Città 18", "Milano", "20121", "MI", "Cameriera", "5", 1420.00),
    ("Cortàzar Inès", "CRTNSI88C55Z131K", "Piazza Fontana 7", "Roma", "00187", "RM", "Barista", "5", 1380.50),
    ("Gallì Agnese", "GLLGNS79T62L219P", "Via Garibaldi 40", "Torino", "10122", "TO", "Cassiera", "4", 1510.00),
    ("Rossi Fabrizio", "RSSFBR72D14H501Q", "Vicolo Corto 1", "Roma", "00186", "RM", "Lavapiatti", "6", 1205.75),
]


def generated_person(n):
    return (f"Dipendente Numero {n:05d}", f"DPNNMR{n:05d}A000Z"[:16], f"Via Lunga {n % 300 + 1}",
            "Roma", "00100", "RM", "Commis", str(n % 6 + 1), 1200.0 + (n % 50) * 10)


def employee(n, person):
    name, tax_code, address, town, postcode, province, role, level, base = person
    r = bytearray(b" " * EMPLOYEE_LENGTH)
    put(r, 2, 24, name)
    put(r, 26, 16, tax_code)
    put(r, 42, 24, address)
    put(r, 66, 24, town)
    put(r, 90, 5, postcode)
    put(r, 95, 2, province)
    put(r, 97, 15, role)
    put(r, 112, 3, level)
    put(r, 115, 6, "010315")
    put(r, 121, 6, f"M{n:05d}"[-6:])
    put(r, 127, 6, str(40 + n), right=True)
    put(r, 133, 5, "168", right=True)
    # Field 13 spans 138-207; fields 22, 23 and 251 lie inside it.
    put(r, 138, 16, "01052026" + "31052026")
    put(r, 154, 3, "026")
    put(r, 157, 3, "168")
    put(r, 160, 3, "FT ")
    put(r, 208, 3, "IMP")
    put(r, 211, 1, "1" if n % 2 else "0")
    put(r, 212, 8, "30062027")
    put(r, 220, 8, "01031985")
    put(r, 228, 8, "Roma")
    put(r, 236, 8, "TI")
    # Pay rows: code, description, third and fourth column, earnings, deductions.
    overtime = round(base * 0.05, 2)
    rows = [
        ("001", "Paga base", "168", "9,82", amount(base), ""),
        ("010", "Straordinario", "8", "12,27", amount(overtime), ""),
        ("050", "Trattenuta mensa", "", "", "", amount(22.40)),
    ]
    for i, row in enumerate(rows, start=1):
        start = 203 + 51 * i
        for (offset, length), text in zip([(0, 3), (3, 18), (21, 6), (27, 6), (33, 9), (42, 9)], row):
            put(r, start + offset, length, text)
    # Amount pairs: amount then label.
    for k, (value, label) in enumerate([(base, "Paga base"), (overtime, "Straord.")], start=1):
        put(r, 1762 + 22 * k, 9, amount(value))
        put(r, 1771 + 22 * k, 13, label)
    for d in range(1, 32):
        put(r, 1955 + 5 * d, 5, "" if d % 7 in (0, 6) else " 8.00")
    gross = base + overtime
    contributions = round(gross * 0.0919, 2)
    taxable = round(gross - contributions, 2)
    tax_gross = round(taxable * 0.23, 2)
    allowances = 150.00
    tax_net = round(max(tax_gross - allowances, 0), 2)
    adjustment = -12.50 if n % 2 else 25.00
    closing = {
        252: "Addiz. regionale", 253: amount(18.30),
        254: "Addiz. comunale", 255: amount(6.10),
        256: "Acconto", 257: amount(0),
        258: amount(gross), 259: amount(taxable), 260: "   A1    ",
        262: amount(gross), 263: amount(0), 266: amount(contributions), 267: amount(taxable),
        268: amount(tax_gross), 269: amount(allowances), 270: amount(tax_net),
        271: amount(adjustment), 273: amount(0), 274: amount(0),
        279: amount(round(gross / 13.5, 2)), 280: amount(round(gross * 0.0691, 2)),
        281: amount(0), 285: "  26 gg  ", 286: "  168 h  ", 289: "IT60X0542", 290: "11",
        291: "101000000", 292: "  0123456", 293: "05", 294: "  2026   ",
    }
    net = gross + max(adjustment, 0) - (22.40 + contributions + tax_net + max(-adjustment, 0) + 18.30 + 6.10)
    closing[276] = amount(round(net, 2))
    position = 2117
    for field in range(252, 296):
        length = 18 if field in (252, 254, 256) else 2 if field in (290, 293) else 9
        put(r, position, length, closing.get(field, ""))
        position += length
    return bytes(r)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir")
    parser.add_argument("--employees", type=int, default=None)
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    people = SAMPLE_PEOPLE if args.employees is None else [generated_person(n) for n in range(1, args.employees + 1)]
    with open(os.path.join(args.outdir, "cedn.tmp"), "wb") as f:
        f.write(header(len(people)))
    with open(os.path.join(args.outdir, "lulf.tmp"), "wb") as f:
        for n, person in enumerate(people, start=1):
            f.write(employee(n, person))


if __name__ == "__main__":
    main()
