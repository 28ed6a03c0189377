#!/usr/bin/env python3
"""Writes the form artwork of resources/forms/: the NR4 slip faces, the notes
pages and the NR4 summary, as SVG in thousandths of an inch.

The notes list the NR4 income codes (lookup topic 25) with their types of
income from resources/lookup/lookup.tsv, the same rows the lookup files are
built from, so the slip and the pick lists never disagree. A year that can be
printed (a working year of resources/years/ or its next) whose faces differ
from those of the 2015 revision gets its own set in resources/forms/YYYY/: its
slip and summary labels, its income codes where they differ from the lookup
file's, and with the Canadian number on its slips, box 13 for that number and
box 30 for the foreign one. Run it again after changing this script, those rows
or a year's description, then commit the SVG files; the build reads only them. With --check it writes nothing and fails when a committed file
differs from what it would write.

Every box that a printed field falls into has an id ("box-88", "face1-box-14");
a text drawn inside a box has the id "<box id>-t<n>", so that a test can check
that each caption stays inside its box.

Usage: tools/make_form_art.py [--lookup FILE] [--years DIR] [--out DIR] [--check]
"""

import argparse
import csv
import os
import sys
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCOME_TOPIC = "25"
NO_INCOME_CODE = "00"

PT = 1000.0 / 72.0          # one point in thousandths of an inch
ASCENT = 0.905              # Arial's ascent, for placing a line by its top
FONT = "Arial"

LINE = 8                    # box outlines
THIN = 5                    # rules inside a box


def pts(size):
    return size * PT


class Svg:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.items = []
        self.counts = {}

    def _text_id(self, owner):
        if owner is None:
            return ""
        n = self.counts.get(owner, 0) + 1
        self.counts[owner] = n
        return f' id="{owner}-t{n}"'

    def rect(self, x, y, w, h, ident=None, stroke=LINE, dash=None, fill="none"):
        attrs = f' id="{ident}"' if ident else ""
        extra = f' stroke-dasharray="{dash}"' if dash else ""
        self.items.append(f'<rect{attrs} x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" '
                          f'fill="{fill}" stroke="#000" stroke-width="{stroke}"{extra}/>')

    def area(self, x, y, w, h, ident):
        """An invisible area that texts belong to (a face, a page)."""
        self.items.append(f'<rect id="{ident}" x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" '
                          f'fill="none" stroke="none"/>')

    def line(self, x1, y1, x2, y2, stroke=THIN, dash=None):
        extra = f' stroke-dasharray="{dash}"' if dash else ""
        self.items.append(f'<line x1="{x1:g}" y1="{y1:g}" x2="{x2:g}" y2="{y2:g}" '
                          f'stroke="#000" stroke-width="{stroke}"{extra}/>')

    def text(self, x, top, s, size=5.5, bold=False, anchor="start", owner=None, italic=False,
             rotate=False, ident=None):
        """A line of text whose top is at `top`; its size in points."""
        fs = pts(size)
        weight = ' font-weight="bold"' if bold else ""
        style = ' font-style="italic"' if italic else ""
        anch = f' text-anchor="{anchor}"' if anchor != "start" else ""
        if rotate:
            # Reads upwards, centred on `top`, the glyphs to the right of x.
            px, py = x + fs * ASCENT, top
            transform = f' transform="rotate(-90 {px:.0f} {py:.0f})"'
        else:
            transform = ""
            px, py = x, top + fs * ASCENT
        name = f' id="{ident}"' if ident else self._text_id(owner)
        self.items.append(f'<text{name} x="{px:.0f}" y="{py:.0f}" '
                          f'font-family="{FONT}" font-size="{fs:.1f}"{weight}{style}{anch}{transform}>'
                          f'{escape(s)}</text>')

    def lines(self, x, top, texts, size=5.5, pitch=None, owner=None, **kw):
        pitch = pitch or pts(size) * 1.12
        for i, s in enumerate(texts):
            if s:
                self.text(x, top + i * pitch, s, size=size, owner=owner, **kw)

    def render(self, title):
        w_in = f"{self.width / 1000:.2f}in"
        h_in = f"{self.height / 1000:.2f}in"
        head = (f'<?xml version="1.0" encoding="UTF-8"?>\n'
                f'<!-- Written by tools/make_form_art.py: change the script, not this file. -->\n'
                f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
                f'width="{w_in}" height="{h_in}" viewBox="0 0 {self.width} {self.height}">\n'
                f'<title>{escape(title)}</title>\n')
        return head + "\n".join(self.items) + "\n</svg>\n"


def captioned_box(svg, ident, x, y, w, h, number, english, french, size=5.5):
    """A box with its number and its caption in both languages at its top left."""
    svg.rect(x, y, w, h, ident)
    cx = x + 30
    if number:
        svg.text(cx, y + 14, number, size=6.5, bold=True, owner=ident)
        cx += 150
    svg.text(cx, y + 16, english, size=size, owner=ident)
    svg.text(cx, y + 16 + pts(size) * 1.1, french, size=size, owner=ident)


# ---------------------------------------------------------------- the slip

SLIP_WIDTH = 7910
FACE_HEIGHT = 3420          # the drawing of one face; faces are 3531 or 3740 apart
LEFT, RIGHT = 150, 7800

SLIP_TITLE_EN = "Statement of Amounts Paid or Credited to Non-Residents of Canada"
SLIP_TITLE_FR = "État des sommes payées ou créditées à des non-résidents du Canada"
PROTECTED = "Protected B when completed – Protégé B une fois rempli"
PRIVACY = ["Personal information is collected under the Income Tax Act to administer tax, benefit and related programs.",
           "Renseignements personnels recueillis en vertu de la Loi de l'impôt sur le revenu pour les programmes fiscaux."]

ROW1_TOP, ROW1_BOTTOM = 390, 795
GRID_TOP, LINE1_TOP, LINE2_TOP, GRID_BOTTOM = 805, 1000, 1250, 1500
LOWER_TOP = 1530
ACCOUNT_RIGHT_WITH_BOX_30 = 6000

# The five boxes of an amount line: numbers of line 1 and 2, left edge, captions.
AMOUNT_COLUMNS = [
    ("14", "24", 1150, "Income code", "Code de revenu"),
    ("15", "25", 1950, "Currency code", "Code de devise"),
    ("16", "26", 2800, "Gross income", "Revenu brut"),
    ("17", "27", 4700, "Non-resident tax withheld", "Impôt des non-résidents retenu"),
    ("18", "28", 6900, "Exemption code", "Code d'exemption"),
]


def slip_face(svg, top, face, faces):
    f = f"face{face}"
    svg.area(0, top, SLIP_WIDTH, FACE_HEIGHT, f)

    # Title and form number.
    svg.text(3975, top + 40, SLIP_TITLE_EN, size=8.5, bold=True, anchor="middle", owner=f)
    svg.text(3975, top + 180, SLIP_TITLE_FR, size=8.5, bold=True, anchor="middle", owner=f)
    svg.text(RIGHT, top + 20, "NR4", size=18, bold=True, anchor="end", owner=f)
    svg.text(LEFT, top + 60, faces.slip_label, size=6, bold=True, owner=f)

    # The Protected B marking along the left edge.
    svg.text(40, top + 1700, PROTECTED, size=5.5, bold=True, anchor="middle", owner=f, rotate=True)

    # Row 1: year, recipient code, country code, payer's number, tax number.
    if faces.canadian_number:
        tax_number = ("Recipient's Canadian identification number",
                      "Numéro d'identification canadien du bénéficiaire")
    else:
        tax_number = ("Foreign or Canadian tax identification number",
                      "Numéro d'identification fiscal étranger ou canadien")
    row1 = [
        ("box-10", LEFT, 900, "10", "Year", "Année"),
        ("box-11", 900, 1950, "11", "Recipient code", "Code du bénéficiaire"),
        ("box-12", 1950, 2800, "12", "Country code", "Code de pays"),
        ("box-payer-id", 2800, 5300, "", "Payer or agent identification number",
         "Numéro d'identification du payeur ou de l'agent"),
        ("box-13", 5300, RIGHT, "13") + tax_number,
    ]
    for ident, x1, x2, number, en, fr in row1:
        captioned_box(svg, f"{f}-{ident}", x1, top + ROW1_TOP, x2 - x1, ROW1_BOTTOM - ROW1_TOP,
                      number, en, fr)

    # The two amount lines under one row of column captions.
    g = f"{f}-amounts"
    svg.rect(LEFT, top + GRID_TOP, RIGHT - LEFT, GRID_BOTTOM - GRID_TOP, g)
    svg.line(LEFT, top + LINE1_TOP, RIGHT, top + LINE1_TOP)
    svg.line(LEFT, top + LINE2_TOP, RIGHT, top + LINE2_TOP)
    svg.text(LEFT + 30, top + GRID_TOP + 12, "Amounts", size=5.5, owner=g)
    svg.text(LEFT + 30, top + GRID_TOP + 12 + pts(5.5) * 1.1, "Sommes", size=5.5, owner=g)
    for n, (label_en, label_fr) in enumerate([("Income 1", "Revenu 1"), ("Income 2", "Revenu 2")]):
        row_top = top + (LINE1_TOP if n == 0 else LINE2_TOP)
        svg.text(LEFT + 30, row_top + 40, f"{label_en} – {label_fr}", size=5.5, owner=g)
    rights = [c[2] for c in AMOUNT_COLUMNS[1:]] + [RIGHT]
    for (n1, n2, x1, en, fr), x2 in zip(AMOUNT_COLUMNS, rights):
        svg.line(x1, top + GRID_TOP, x1, top + GRID_BOTTOM)
        svg.text(x1 + 30, top + GRID_TOP + 12, en, size=5.5, owner=g)
        svg.text(x1 + 30, top + GRID_TOP + 12 + pts(5.5) * 1.1, fr, size=5.5, owner=g)
        for number, row_top, row_bottom in ((n1, LINE1_TOP, LINE2_TOP), (n2, LINE2_TOP, GRID_BOTTOM)):
            ident = f"{f}-box-{number}"
            svg.area(x1, top + row_top, x2 - x1, row_bottom - row_top, ident)
            svg.text(x1 + 30, top + row_top + 12, number, size=6.5, bold=True, owner=ident)

    # Recipient, with the country code in its lower right corner.
    rb = f"{f}-box-recipient"
    svg.rect(LEFT, top + LOWER_TOP, 4100 - LEFT, 3330 - LOWER_TOP, rb)
    svg.text(LEFT + 30, top + LOWER_TOP + 16,
             "Recipient's name and address – Nom et adresse du bénéficiaire", size=5.5, owner=rb)
    cb = f"{f}-box-country"
    svg.rect(3545, top + 3020, 4100 - 3545, 310, cb, stroke=THIN)
    svg.text(3822, top + 3240, "Country – Pays", size=5, anchor="middle", owner=cb)

    # Payer, its account number and the privacy notice.
    pb = f"{f}-box-payer"
    svg.rect(4150, top + LOWER_TOP, RIGHT - 4150, 2760 - LOWER_TOP, pb)
    svg.text(4180, top + LOWER_TOP + 16,
             "Name and address of payer or agent – Nom et adresse du payeur ou de l'agent",
             size=5.5, owner=pb)
    # With the Canadian number in box 13, the foreign one is box 30, beside the account.
    account_right = ACCOUNT_RIGHT_WITH_BOX_30 if faces.canadian_number else RIGHT
    captioned_box(svg, f"{f}-box-account", 4150, top + 2780, account_right - 4150, 460, "",
                  "Non-resident account number", "Numéro de compte de non-résident")
    if faces.canadian_number:
        captioned_box(svg, f"{f}-box-30", account_right, top + 2780, RIGHT - account_right, 460, "30",
                      "Foreign tax identification number", "Numéro d'identification fiscal étranger")
    svg.lines(4160, top + 3252, PRIVACY, size=4.8, pitch=80, owner=f)


def slip_sheet(count, pitch, height, faces):
    svg = Svg(SLIP_WIDTH, height)
    for n in range(count):
        slip_face(svg, n * pitch, n + 1, faces)
        if n + 1 < count:
            cut = n * pitch + (FACE_HEIGHT + pitch) / 2
            svg.line(0, cut, SLIP_WIDTH, cut, stroke=THIN, dash="60 40")
    return svg


# ---------------------------------------------------------------- the notes

NOTES_WIDTH = 7900

NOTES = {
    "en": {
        "height": 2510,
        "title": "Notes to the recipient",
        "text": [
            "This statement shows the amounts that were paid or credited to you in the year as a non-resident of Canada, and the",
            "non-resident tax withheld from them. Keep it with your records: you may need it to claim a foreign tax credit in your",
            "country of residence or to file a Canadian return. Boxes 14 and 24 give the type of income by these codes:",
        ],
        "code": "Code",
        "type": "Type of income",
        "other": "Pour obtenir ces renseignements en français, adressez-vous au payeur.",
    },
    "fr": {
        "height": 2770,
        "title": "Remarques à l'intention du bénéficiaire",
        "text": [
            "Ce feuillet indique les sommes qui vous ont été payées ou créditées dans l'année à titre de non-résident du Canada,",
            "ainsi que l'impôt des non-résidents retenu sur ces sommes. Conservez-le avec vos documents : vous pourriez en avoir",
            "besoin pour demander un crédit pour impôt étranger dans votre pays de résidence ou pour produire une déclaration",
            "canadienne. Les cases 14 et 24 indiquent le genre de revenu selon les codes suivants :",
        ],
        "code": "Code",
        "type": "Genre de revenu",
        "other": "To get this information in English, please contact the payer.",
    },
}


def income_codes(lookup_path):
    rows = []
    with open(lookup_path, encoding="utf-8", newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    for r in csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE):
        if r["topic"] == INCOME_TOPIC and r["code"] != NO_INCOME_CODE:
            rows.append((r["code"], r["english"], r["french"]))
    rows.sort()
    if not rows:
        raise SystemExit(f"{lookup_path}: no income codes (topic {INCOME_TOPIC})")
    return rows


def notes_page(language, codes):
    n = NOTES[language]
    svg = Svg(NOTES_WIDTH, n["height"])
    page = "page"
    svg.area(0, 0, NOTES_WIDTH, n["height"], page)
    svg.text(100, 30, n["title"], size=8, bold=True, owner=page)
    pitch = 110
    text_top = 180
    svg.lines(100, text_top, n["text"], size=7, pitch=pitch, owner=page)

    table_top = text_top + len(n["text"]) * pitch + 40
    row_pitch = 84 if language == "en" else 90
    per_column = (len(codes) + 2) // 3
    header = 112
    table_height = header + 20 + per_column * row_pitch + 20
    table = "income-table"
    svg.rect(50, table_top, NOTES_WIDTH - 100, table_height, table, stroke=THIN)
    column_width = (NOTES_WIDTH - 100) / 3
    svg.line(50, table_top + header, NOTES_WIDTH - 50, table_top + header)
    for c in range(3):
        x = 50 + c * column_width
        if c:
            svg.line(x, table_top, x, table_top + table_height)
        svg.text(x + 40, table_top + 12, n["code"], size=6, bold=True, owner=table)
        svg.text(x + 380, table_top + 12, n["type"], size=6, bold=True, owner=table)
    for i, (code, english, french) in enumerate(codes):
        c, r = divmod(i, per_column)
        x = 50 + c * column_width
        y = table_top + header + 20 + r * row_pitch
        desc = english if language == "en" else french
        svg.text(x + 40, y, code, size=6, ident=f"income-code-{code}")
        svg.text(x + 380, y, desc, size=6, ident=f"income-desc-{code}")

    svg.text(100, table_top + table_height + 30, n["other"], size=6, italic=True, owner=page)
    return svg


# ---------------------------------------------------------------- the summary

SUM_WIDTH, SUM_HEIGHT = 7910, 10460


def summary(faces):
    svg = Svg(SUM_WIDTH, SUM_HEIGHT)
    page = "page"
    svg.area(0, 0, SUM_WIDTH, SUM_HEIGHT, page)

    # Heading: form number, marking, title; the report code caption prints
    # in the open space of the heading's right half.
    head = "area-heading"
    svg.rect(LEFT, 60, RIGHT - LEFT, 960, head)
    svg.text(LEFT + 40, 120, faces.summary_label, size=11, bold=True, owner=head)
    svg.text(RIGHT - 40, 100, "Protected B when completed", size=6, bold=True, anchor="end", owner=head)
    svg.text(RIGHT - 40, 200, "Protégé B une fois rempli", size=6, bold=True, anchor="end", owner=head)
    svg.text(3975, 440, "Summary of Amounts Paid or Credited to Non-Residents of Canada",
             size=10, bold=True, anchor="middle", owner=head)
    svg.text(3975, 610, "Sommaire des sommes payées ou créditées à des non-résidents du Canada",
             size=10, bold=True, anchor="middle", owner=head)
    svg.text(3975, 830, "File this summary with the NR4 slips of the year – "
             "Produisez ce sommaire avec les feuillets NR4 de l'année",
             size=6, anchor="middle", owner=head)

    # The year, or an estate's or trust's tax year-end.
    svg.text(LEFT + 30, 1280, "For the year ending December 31", size=6.5, owner=page)
    svg.text(LEFT + 30, 1380, "Pour l'année se terminant le 31 décembre", size=6.5, owner=page)
    svg.rect(1950, 1230, 850, 300, "box-year")
    svg.text(3000, 1280, "Estate or trust's tax year-end", size=6.5, owner=page)
    svg.text(3000, 1380, "Fin d'année d'imposition d'une succession ou fiducie", size=6.5, owner=page)
    for ident, x1, x2, en, fr in (("box-estate-year", 6100, 6900, "Year", "Année"),
                                  ("box-estate-month", 6900, 7320, "Month", "Mois"),
                                  ("box-estate-day", 7320, RIGHT, "Day", "Jour")):
        svg.rect(x1, 1230, x2 - x1, 300, ident)
        svg.text((x1 + x2) / 2, 1045, en, size=5, anchor="middle", owner=page)
        svg.text((x1 + x2) / 2, 1130, fr, size=5, anchor="middle", owner=page)

    # Account number, then the payer and a space for the tax authority.
    svg.rect(LEFT, 1620, 3500 - LEFT, 500, "area-account")
    svg.lines(LEFT + 30, 1660, ["Non-resident", "account number", "Numéro de compte", "de non-résident"],
              size=6, pitch=96, owner="area-account")
    svg.rect(1300, 1820, 2100, 260, "box-account", stroke=THIN)

    svg.rect(3600, 1620, RIGHT - 3600, 500, "area-office-1")
    svg.text(3630, 1640, "For tax authority use only – Réservé à l'administration fiscale",
             size=5.5, owner="area-office-1")

    pb = "box-payer"
    svg.rect(LEFT, 2200, 4600 - LEFT, 1200, pb)
    svg.text(LEFT + 30, 2216,
             "Name and address of payer or agent – Nom et adresse du payeur ou de l'agent",
             size=6, owner=pb)
    nb = "area-notes"
    svg.rect(4700, 2200, RIGHT - 4700, 1200, nb)
    svg.lines(4730, 2230, [
        "Keep a copy of this summary and of the slips for your",
        "records. Amend the return with a summary marked",
        "AMENDED, cancel it with one marked CANCELLED.",
        "Conservez une copie de ce sommaire et des feuillets.",
        "Pour modifier la déclaration, produisez un sommaire",
        "MODIFIÉ; pour l'annuler, un sommaire ANNULÉ.",
    ], size=6, pitch=105, owner=nb)

    # The totals: the slips, forms NR601 and NR602, remittances, balance.
    tb = "area-totals"
    svg.rect(LEFT, 3500, RIGHT - LEFT, 3200, tb)
    svg.text(LEFT + 30, 3530, "Totals of the return – Totaux de la déclaration", size=7, bold=True, owner=tb)
    gross_x, tax_x, cell_w = 4250, 6220, 1550
    svg.text(gross_x + 30, 3830, "Gross income", size=6, bold=True, owner=tb)
    svg.text(gross_x + 30, 3930, "Revenu brut", size=6, bold=True, owner=tb)
    svg.text(tax_x + 30, 3830, "Non-resident tax withheld", size=6, bold=True, owner=tb)
    svg.text(tax_x + 30, 3930, "Impôt des non-résidents retenu", size=6, bold=True, owner=tb)
    svg.text(300, 3830, "Total number of NR4 slips filed", size=6, owner=tb)
    svg.text(300, 3930, "Nombre total de feuillets NR4 produits", size=6, owner=tb)

    def cell(number, x, y, w=cell_w):
        # The box number stands just left of its box, clear of the amount.
        svg.rect(x, y, w, 300, f"box-{number}")
        if number.isdigit():
            svg.text(x - 25, y + 90, number, size=7, bold=True, anchor="end", owner=tb)

    def row_caption(y, en, fr, x=1200):
        svg.text(x, y + 50 if en != fr else y + 100, en, size=6, owner=tb)
        if fr != en:
            svg.text(x, y + 150, fr, size=6, owner=tb)

    cell("88", 300, 4100, 800)
    row_caption(4100, "On the NR4 slips (boxes 16 and 26; 17 and 27)",
                "Sur les feuillets NR4 (cases 16 et 26; 17 et 27)")
    cell("18", gross_x, 4100)
    cell("22", tax_x, 4100)
    row_caption(4400, "On forms NR601 or NR602", "Sur les formulaires NR601 ou NR602")
    cell("26", gross_x, 4400)
    cell("28", tax_x, 4400)
    row_caption(4700, "Total (18 + 26)", "Total (18 + 26)")
    cell("30", gross_x, 4700)

    svg.text(300, 5060, "Non-resident tax – Impôt des non-résidents", size=6.5, bold=True, owner=tb)
    row_caption(5250, "Total non-resident tax withheld (22 + 28)",
                "Total de l'impôt des non-résidents retenu (22 + 28)", x=300)
    cell("32", gross_x, 5250)
    row_caption(5550, "Total remittances for the year", "Total des versements pour l'année", x=300)
    cell("82", gross_x, 5550)
    row_caption(5850, "Difference (32 minus 82)", "Différence (32 moins 82)", x=300)
    cell("difference", gross_x, 5850)

    row_caption(6300, "Overpayment", "Paiement en trop", x=300)
    cell("84", 2550, 6300)
    row_caption(6300, "Balance due", "Solde dû", x=4400)
    cell("86", 5950, 6300)
    svg.text(4050, 6740, "A difference of less than $2 is neither refunded nor charged. – "
             "Une différence de moins de 2 $ n'est ni remboursée ni exigée.",
             size=5.5, anchor="middle", owner=page)

    # The person to contact.
    cb = "area-contact"
    svg.rect(LEFT, 6900, RIGHT - LEFT, 620, cb)
    svg.text(LEFT + 30, 6916, "Person to contact about this return – "
             "Personne avec qui communiquer au sujet de cette déclaration", size=6, bold=True, owner=cb)
    svg.text(330, 7075, "Name – Nom", size=5.5, owner=cb)
    svg.rect(300, 7200, 4400, 280, "box-contact-name", stroke=THIN)
    svg.text(4930, 7075, "Area code – Indicatif", size=5.5, owner=cb)
    svg.rect(4900, 7200, 500, 280, "box-contact-area", stroke=THIN)
    svg.text(5830, 7075, "Telephone number – Numéro de téléphone", size=5.5, owner=cb)
    svg.rect(5800, 7200, 1000, 280, "box-contact-number", stroke=THIN)

    # The certification.
    cert = "area-certification"
    svg.rect(LEFT, 7600, RIGHT - LEFT, 900, cert)
    svg.text(LEFT + 30, 7616, "Certification – Attestation", size=6.5, bold=True, owner=cert)
    svg.text(LEFT + 30, 7740, "I certify that the information given on this NR4 summary and the related slips is correct and complete.",
             size=5.5, owner=cert)
    svg.text(LEFT + 30, 7830, "J'atteste que les renseignements fournis dans ce sommaire NR4 et les feuillets connexes sont exacts et complets.",
             size=5.5, owner=cert)
    svg.rect(300, 7960, 1700, 300, "box-cert-date", stroke=THIN)
    svg.rect(2100, 7960, 3250, 300, "area-signature", stroke=THIN)
    svg.rect(5450, 7960, 2325, 300, "box-cert-title", stroke=THIN)
    for x, en, fr in ((300, "Date", "Date"),
                      (2100, "Signature of authorized person", "Signature de la personne autorisée"),
                      (5450, "Position or office", "Titre ou poste")):
        svg.text(x + 20, 8280, en if en == fr else f"{en} – {fr}", size=5.5, owner=cert)

    # Areas reserved for the tax authority.
    ob = "area-office-2"
    svg.rect(LEFT, 8650, RIGHT - LEFT, 1500, ob, dash="50 30")
    svg.text(LEFT + 30, 8670, "Do not use this area – N'inscrivez rien dans cette zone", size=6, bold=True, owner=ob)
    for i, (en, fr) in enumerate((("Date received", "Date de réception"),
                                  ("Batch", "Lot"),
                                  ("Reviewed by", "Vérifié par"))):
        x = LEFT + 100 + i * 2500
        svg.rect(x, 8900, 2300, 900, f"area-office-2-{i + 1}", stroke=THIN)
        svg.text(x + 30, 8920, en, size=5.5, owner=f"area-office-2-{i + 1}")
        svg.text(x + 30, 9010, fr, size=5.5, owner=f"area-office-2-{i + 1}")
    svg.text(LEFT, 10250, faces.summary_label, size=6, owner=page)
    svg.text(RIGHT, 10250, "Protected B when completed – Protégé B une fois rempli", size=6,
             anchor="end", owner=page)
    return svg


# ---------------------------------------------------------------- output

# ---------------------------------------------------------------- the years

class Faces:
    """What a year's printed forms show that differs between years."""

    def __init__(self, slip_label, summary_label, codes=None, canadian_number=False):
        self.slip_label = slip_label
        self.summary_label = summary_label
        self.codes = codes or {}    # code: (english, french), beside the lookup file's
        self.canadian_number = canadian_number

    def key(self):
        return (self.slip_label, self.summary_label, sorted(self.codes.items()), self.canadian_number)


# The forms of the 2015 revision, which 2016 and 2017 print on.
REVISION_2015 = Faces("NR4 (15)", "NR4 SUM (15)")


def read_year(path):
    """The few facts of a year's description the forms show, and whether it can be printed."""
    sections = {}
    section = ""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].strip()
                continue
            key, _, value = line.partition("=")
            sections.setdefault(section, {})[key.strip()] = value.strip()
    top = sections.get("", {})
    faces = sections.get("faces", {})
    adds = [a.strip() for a in sections.get("slips", {}).get("adds", "").split(",")]
    codes = {}
    for code, texts in sections.get("income codes", {}).items():
        english, _, french = texts.partition("|")
        codes[code] = (english.strip(), french.strip())
    offered = sections.get("offered", {})
    return {
        "year": int(top["year"]),
        "working": offered.get("working year") == "yes",
        "next": int(offered["next year"]) if "next year" in offered else 0,
        "faces": Faces(faces["slip"], faces["summary"], codes, "canadian-number" in adds),
    }


def printed_years(years_dir):
    """The years a payer can be of (the working years and their next), by year: their faces."""
    years = {}
    for name in sorted(os.listdir(years_dir)):
        if name.endswith(".year"):
            y = read_year(os.path.join(years_dir, name))
            years[y["year"]] = y
    printed = {}
    for y in years.values():
        if y["working"]:
            printed[y["year"]] = y["faces"]
            if y["next"] in years:
                printed[y["next"]] = years[y["next"]]["faces"]
    return printed


def art_set(lookup_codes, faces):
    codes = dict((code, (en, fr)) for code, en, fr in lookup_codes)
    codes.update(faces.codes)
    rows = sorted((code, en, fr) for code, (en, fr) in codes.items())
    return {
        "NR4Slip14.svg": slip_sheet(3, 3531, 10490, faces).render("NR4 slip, three faces"),
        "NR4Slip23.svg": slip_sheet(2, 3740, 7170, faces).render("NR4 slip, two faces"),
        "NR4SlipEng.svg": notes_page("en", rows).render("NR4 slip, notes to the recipient"),
        "NR4SlipFre.svg": notes_page("fr", rows).render("Feuillet NR4, remarques au bénéficiaire"),
        "NR4Sum.svg": summary(faces).render("NR4 summary"),
    }


def build(lookup_path, years_dir):
    """Every file to write, by its path under resources/forms/."""
    codes = income_codes(lookup_path)
    files = art_set(codes, REVISION_2015)
    for year, faces in sorted(printed_years(years_dir).items()):
        if faces.key() != REVISION_2015.key():
            for name, content in art_set(codes, faces).items():
                files[f"{year}/{name}"] = content
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lookup", default=os.path.join(ROOT, "resources", "lookup", "lookup.tsv"))
    parser.add_argument("--years", default=os.path.join(ROOT, "resources", "years"))
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "forms"))
    parser.add_argument("--check", action="store_true", help="fail when a committed file differs")
    args = parser.parse_args()

    stale = []
    files = build(args.lookup, args.years)
    for name, content in files.items():
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != content:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(content)
    # A year's folder that no year needs any more.
    for entry in sorted(os.listdir(args.out)):
        folder = os.path.join(args.out, entry)
        if entry.isdigit() and os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                if name.endswith(".svg") and f"{entry}/{name}" not in files:
                    if args.check:
                        stale.append(f"{entry}/{name} (no longer needed)")
                    else:
                        os.remove(os.path.join(folder, name))
    if stale:
        print("out of date, run tools/make_form_art.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
