#!/usr/bin/env python3
"""Writes the record files of the DM10, deductions, severance-pay and privacy printers, in the
Windows ANSI code page 1252:

    SCNT.tmp  the DM10 return, one 3000-character record
    alwm.tmp  deductions: a 1200-character header, then one record per employee
    dipm.tmp  severance pay: one 300-character record per employee
    NTCM.tmp  privacy notice: a 300-character header, then one record per employee

    make_form_records.py OUTDIR                 the sample office: one company, five employees
    make_form_records.py OUTDIR --employees N   the same company with N generated employees
    make_form_records.py OUTDIR --widest        every name, place and address as long as its field

The widest records show whether the templates leave room for the longest values the fields hold.

The employee counts are three-character fields: a count that does not fit is written as 1E3 or
1E4 when it is that power of ten.
"""
import argparse
import os

COMPANY = "Caffè Lungomare di Bàrberi S.n.c."
COMPANY_CODE = "01234567890"


WIDEST = False


def put(record, position, length, text, right=False):
    """Writes text into the 1-based field at position, blank-filled (or right-aligned) to length.
    With WIDEST, a text of words (three letters or more) fills its field with wide letters; the
    company's name, nearly as long as its fields already, stays, as the documents are named after it."""
    if WIDEST and sum(c.isalpha() for c in text) >= 3 and text != COMPANY:
        text = "W" * length
    data = text.encode("cp1252")
    if len(data) > length:
        raise ValueError(f"{text!r} is longer than {length}")
    data = data.rjust(length) if right else data.ljust(length)
    record[position - 1:position - 1 + length] = data


def count_text(n):
    """A count in three characters: the digits, or 1E3 / 1E4."""
    if n < 1000:
        return str(n).rjust(3)
    for exponent in (3, 4):
        if n == 10 ** exponent:
            return f"1E{exponent}"
    raise ValueError(f"the count {n} does not fit in three characters")


def amount(value, length=9):
    return f"{value:{length}.2f}"


# Name, tax code, birth date, birthplace, province, address, town, postcode, province, sex (0 male).
SAMPLE_PEOPLE = [
    ("Bàrberi Niccolò", "BRBNCL85M12H501Z", "12/08/1985", "Roma", "RM", "Via Làmpedusa 3", "Roma", "00153", "RM", "0"),
    ("Perè Mariù", "PREMRA90A41F205X", "01/01/1990", "Milano", "MI", "Corso Città 18", "Milano", "20121", "MI", "1"),
    ("Cortàzar Inès", "CRTNSI88C55Z131K", "15/03/1988", "Madrid (Spagna)", "EE", "Piazza Fontana 7", "Roma", "00187", "RM", "1"),
    ("Gallì Agnese", "GLLGNS79T62L219P", "22/12/1979", "Torino", "TO", "Via Garibaldi 40", "Torino", "10122", "TO", "1"),
    ("Rossi Fabrizio", "RSSFBR72D14H501Q", "14/04/1972", "Roma", "RM", "Vicolo Corto 1", "Roma", "00186", "RM", "0"),
]


def generated_person(n):
    return (f"Dipendente Numero {n:05d}", f"DPNNMR{n:05d}A000Z"[:16], "01/01/1980", "Roma", "RM",
            f"Via Lunga {n % 300 + 1}", "Roma", "00100", "RM", str(n % 2))


# ---- DM10 return ------------------------------------------------------------------------------

DM10_LENGTH = 3000
# Column: start of row 1, length; H and I start one character early from row 4 on.
DM10_COLUMNS = {"A": (320, 9), "B": (680, 5), "C": (880, 3), "D": (1000, 4), "E": (1160, 6),
                "F": (1400, 9), "G": (1760, 9), "H": (2111, 5), "I": (2306, 9)}
DM10_LATE = {"H": 2105, "I": 2296}


def dm10_cell(record, column, row, text):
    start, length = DM10_COLUMNS[column]
    position = start + length * (row - 1)
    if column in DM10_LATE and row >= 4:
        position = DM10_LATE[column] + length * row
    put(record, position, length, text, right=True)


def dm10(people):
    r = bytearray(b" " * DM10_LENGTH)
    put(r, 2, 40, "INPS - Sede di Roma Centro")
    put(r, 42, 40, COMPANY)
    put(r, 82, 40, "Via dei Cerchi 12")
    put(r, 122, 40, "00186 Roma RM")
    put(r, 162, 40, "Bar e ristorazione")
    put(r, 202, 8, "20260531")
    put(r, 210, 13, "7012345678")
    put(r, 223, 12, COMPANY_CODE)
    put(r, 235, 16, "BRBNCL70A01H501U")
    put(r, 251, 2, "05")
    put(r, 253, 4, "2026")
    for i, code in enumerate(["70501", "  2", "1A", "  0", "ZZ", "  7"]):
        put(r, 257 + 5 * i, 5, code)
    put(r, 287, 6, "062100")
    put(r, 293, 20, "Ristorazione")
    put(r, 313, 1, "N")
    put(r, 314, 3, str(len(people)).rjust(3))
    put(r, 317, 3, "012")
    wages = sum(1650 - 10 * (i % 7) for i in range(len(people)))
    # Rows 1-3: employees, days, weeks and wages in C-F and the contributions in I; row 2 is
    # all zeros, row 3 owes D and E without F.
    for column, text in zip("CDEFI", [f"{len(people) % 1000:3d}", "0168", "   026",
                                        amount(wages), amount(wages * 0.3281)]):
        dm10_cell(r, column, 1, text)
    for column in "CDEFI":
        dm10_cell(r, column, 2, "0")
    for column, text in zip("ABCDEF", ["      M10", "    3", "  1", "   5", "    10", amount(0)]):
        dm10_cell(r, column, 3, text)
    # Rows 4-12: codes, counts and amounts; zero cells are left blank by the form.
    for row in range(4, 13):
        dm10_cell(r, "A", row, str(1000 + row))
        dm10_cell(r, "B", row, str(row))
        dm10_cell(r, "C", row, "0" if row % 3 == 0 else str(row * 2))
        dm10_cell(r, "D", row, str(row * 10))
        dm10_cell(r, "E", row, str(row * 100) if row % 4 else "0")
        dm10_cell(r, "F", row, amount(row * 37.5) if row % 5 else "0")
        if row > 8:
            dm10_cell(r, "G", row, amount(row * 1.25))
            dm10_cell(r, "H", row, f"R{row:02d}")
            dm10_cell(r, "I", row, amount(row * 2.5))
    totals = [wages * 0.3281, 0, 12.5, wages, wages * 0.3281, 350.0, wages * 0.3281 - 350.0]
    for k, value in enumerate(totals):
        put(r, 2657 + 8 * k, 8, amount(value, 8))
    return bytes(r)


# ---- deductions declaration ------------------------------------------------------------------

ALWM_LENGTH = 1200


def deductions_header(last_record):
    r = bytearray(b" " * ALWM_LENGTH)
    put(r, 2, 34, COMPANY)
    put(r, 36, 3, count_text(last_record))
    put(r, 39, 4, "2026")
    put(r, 43, 10, "31/01/2026")
    return bytes(r)


def person_block(record, block, name, code, place, kind, date, value1, value2):
    start = 174 + 78 * (block - 1)
    put(record, start, 24, name)
    put(record, start + 24, 16, code)
    put(record, start + 40, 23, place)
    put(record, start + 63, 1, kind)
    put(record, start + 64, 10, date)
    put(record, start + 74, 2, value1)
    put(record, start + 76, 2, value2)


def deductions_employee(n, person):
    name, code, birth, place, province, address, town, postcode, town_province, sex = person
    r = bytearray(b" " * ALWM_LENGTH)
    put(r, 1, 1, "$")
    put(r, 2, 24, name)
    put(r, 26, 16, code)
    put(r, 42, 24, place)
    put(r, 66, 2, province)
    put(r, 68, 10, birth)
    put(r, 78, 24, address)
    put(r, 102, 2, town_province)
    put(r, 104, 5, postcode)
    put(r, 109, 13, "")
    put(r, 122, 13, town.lower())
    if n % 2:
        person_block(r, 1, f"Coniuge di {name.split()[0]}"[:24], "CNGCNG80A01H501A", "Roma", " ", "02/02/1982", "12", "00")
    else:
        person_block(r, 1, "", "", "C00 nessun coniuge", " ", "", "", "")
    kinds = "FAF FA" if n % 3 == 1 else "FF"
    for b, kind in enumerate(kinds, start=2):
        if kind == " ":
            person_block(r, b, "Non a carico", "NNCRCR99A01H501X", "Roma", " ", "01/01/1999", "00", "00")
            continue
        label = "Figlio" if kind == "F" else "Altro"
        person_block(r, b, f"{label} {b - 1} di {name.split()[0]}"[:24], f"FGL{n % 1000:03d}{b:02d}A01H501B"[:16],
                     "Roma", kind, f"0{b}/06/20{10 + b}", "12", "50")
    return bytes(r)


# ---- severance pay ---------------------------------------------------------------------------

DIPM_LENGTH = 300


def severance_employee(n, person, count):
    name, code, birth, place, province = person[:5]
    r = bytearray(b" " * DIPM_LENGTH)
    put(r, 1, 1, "$")
    put(r, 2, 24, name)
    put(r, 26, 16, code)
    put(r, 42, 10, birth)
    put(r, 52, 24, place)
    put(r, 76, 2, province)
    # The year of the leaving date chooses the forms: before 2007 the older pair.
    put(r, 78, 10, "30/04/2006" if n % 4 == 3 else "30/04/2026")
    put(r, 88, 34, COMPANY)
    put(r, 122, 16, COMPANY_CODE)
    put(r, 138, 1, "2")
    put(r, 139, 3, count_text(count))
    put(r, 142, 3, "001")
    put(r, 145, 24, "Roma")
    put(r, 169, 22, "Via dei Cerchi 12")
    put(r, 191, 2, "RM")
    put(r, 193, 24, "bar e ristorazione")
    return bytes(r)


# ---- privacy notice --------------------------------------------------------------------------

NTCM_LENGTH = 300


def privacy_header(count):
    r = bytearray(b" " * NTCM_LENGTH)
    put(r, 2, 1, "C")
    put(r, 3, 34, COMPANY)
    put(r, 37, 16, COMPANY_CODE)
    put(r, 53, 11, COMPANY_CODE)
    put(r, 64, 24, "Roma")
    put(r, 88, 16, "Via dei Cerchi 1")
    put(r, 104, 24, "bar e ristorazione")
    put(r, 128, 24, "Roma, 4 maggio 2026")
    put(r, 197, 3, count_text(count))
    put(r, 200, 34, "Il titolare: Niccolò Bàrberi")
    put(r, 237, 10, "04/05/2026")
    return bytes(r)


def privacy_employee(person):
    name, code, birth, place, province, address, town, postcode, town_province, sex = person
    r = bytearray(b" " * NTCM_LENGTH)
    put(r, 1, 1, "$")
    put(r, 2, 40, name)
    put(r, 42, 10, birth)
    put(r, 52, 24, place)
    put(r, 76, 2, province)
    put(r, 78, 16, code)
    put(r, 94, 24, town)
    put(r, 118, 2, town_province)
    put(r, 120, 24, address)
    put(r, 144, 5, postcode)
    put(r, 149, 1, sex)
    return bytes(r)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir")
    parser.add_argument("--employees", type=int, default=None)
    parser.add_argument("--widest", action="store_true")
    args = parser.parse_args()
    global WIDEST
    WIDEST = args.widest
    os.makedirs(args.outdir, exist_ok=True)
    people = SAMPLE_PEOPLE if args.employees is None else [generated_person(n) for n in range(1, args.employees + 1)]

    def write(name, records):
        with open(os.path.join(args.outdir, name), "wb") as f:
            for record in records:
                f.write(record)

    # The return sums the company's month; its figures come from the sample staff.
    write("SCNT.tmp", [dm10(SAMPLE_PEOPLE)])
    # Deductions: the header names the last employee record, so the employees are records 2 to
    # len + 1; when that number cannot be written, the employees up to the power of ten below it.
    last = len(people) + 1
    try:
        count_text(last)
    except ValueError:
        last = 10 ** (len(str(last)) - 1)
    deductions = people[:last - 1]
    write("alwm.tmp", [deductions_header(len(deductions) + 1)] +
          [deductions_employee(n, p) for n, p in enumerate(deductions, start=1)])
    write("dipm.tmp", [severance_employee(n, p, len(people)) for n, p in enumerate(people, start=1)])
    write("NTCM.tmp", [privacy_header(len(people))] + [privacy_employee(p) for p in people])


if __name__ == "__main__":
    main()
