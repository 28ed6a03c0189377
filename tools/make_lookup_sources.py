#!/usr/bin/env python3
"""Writes resources/lookup/lookup.tsv, the source of the shipped lookup files.

Countries, provinces, states and currencies come from the iso-codes package
(English names and the French gettext catalogues), the NR4 income and
exemption codes from the reference data, the short drop-down lists from the
tables below. Names that are too long or wrong for Canadian use are replaced
by the hand-kept overrides of this script.

Row ids are for ever: a row already in lookup.tsv keeps its id, a new row gets
the next id never given before (the "next_id" line of the file), and the rows
that the system names by id are pinned. Run it again after changing this
script or the reference data, then commit lookup.tsv; the build reads only
that file.

Usage: tools/make_lookup_sources.py [--data DIR] [--iso DIR] [--locale DIR] [--out FILE]
"""

import argparse
import csv
import gettext
import json
import os
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DESC_LENGTH = 35
# The forms show a country in a 30-character entry and match what it holds
# against the descriptions: a longer name could never be found again.
COUNTRY_LENGTH = 30
CODE_LENGTH = 4

COUNTRY, PROVINCE, STATE, PROV_STATE, CURRENCY, LANGUAGE = 1, 2, 3, 4, 6, 7
REPORT_CODE, SUMMARY_TYPE, FILING_METHOD = 8, 9, 10
DATA_TYPE, FED_TRANSMITTER, QUE_TRANSMITTER, QUE_SLIP_SOURCE = 14, 15, 16, 17
INCOME_NR4, EXEMPTION = 25, 26

# Rows that records store as defaults and fallbacks.
PINNED = {
    (COUNTRY, "USA"): 1,
    (COUNTRY, "CAN"): 4,
    (CURRENCY, "CAD"): 155,
    (PROV_STATE, "BC"): 183,
    (INCOME_NR4, "00"): 429,
}

# verified: "yes" both texts come from a reference (iso-codes, the reference
# data, the program's own texts), "en" only the English one, "no" neither.

COUNTRY_OVERRIDES = {
    # code: (english or None, french or None, why)
    "BES": ("Bonaire, Sint Eustatius, Saba", "Bonaire, St-Eustache et Saba", "too long"),
    "BOL": ("Bolivia", "Bolivie", "too long"),
    "COD": ("Congo, Democratic Republic of", "Congo, République démocratique", "too long"),
    "FSM": ("Micronesia", None, "too long"),
    "HMD": ("Heard and McDonald Islands", None, "too long"),
    "IOT": (None, "Terr. britannique océan Indien", "too long"),
    "LAO": ("Laos", "Laos", "too long"),
    "MAF": (None, "Saint-Martin (France)", "too long"),
    "PRK": ("Korea, Dem. People's Rep. of", "Corée, Rép. pop. dém. de", "too long"),
    "SGS": ("South Georgia/Sandwich Islands", "Géorgie du Sud, îles Sandwich", "too long"),
    "SHN": ("Saint Helena and dependencies", "Sainte-Hélène et dépendances", "too long"),
    "SXM": (None, "Saint-Martin (Pays-Bas)", "too long"),
    "UMI": ("U.S. Minor Outlying Islands", "Îles éloignées des États-Unis", "too long"),
    "VAT": (None, "Saint-Siège (Vatican)", "too long"),
    "VCT": ("St Vincent and the Grenadines", "Saint-Vincent-et-Grenadines", "too long"),
    "VEN": ("Venezuela", "Venezuela", "too long"),
    "TUR": (None, "Turquie", "missing from the French catalogue"),
}

# Canadian spelling where the catalogue differs, and catalogue typos.
SUBDIVISION_FRENCH = {
    "CA-NB": "Nouveau-Brunswick",
    "CA-PE": "Île-du-Prince-Édouard",
    "CA-NT": "Territoires du Nord-Ouest",
    "US-WV": "Virginie-Occidentale",
}

# Five inhabited territories carry U.S. postal addresses with a state code;
# the minor outlying islands (UM) have no population and no such code.
US_TERRITORIES = {"AS", "GU", "MP", "PR", "VI"}

OUTSIDE_CODE = "ZZ"
OUTSIDE = ("Outside Canada and the U.S.", "Hors du Canada et des É.-U.")

# Currencies: the ISO list as it stood in 2016, without funds, metals and units.
CURRENCY_EXCLUDED = {
    "BOV", "CHE", "CHW", "CLF", "COU", "MXV", "USN", "UYI", "UYW",  # funds
    "XAG", "XAU", "XPD", "XPT", "XBA", "XBB", "XBC", "XBD", "XDR", "XSU", "XTS", "XUA", "XXX",
    "MRU", "STN", "VES", "VED", "SLE",  # introduced after 2016
}
CURRENCY_ADDED = {
    # code: (english, french, verified, why)
    "BYR": ("Belarusian Ruble (until 2016)", "Rouble biélorusse (jusqu'en 2016)", "no", "in use in 2016, no longer in ISO 4217"),
    "MRO": ("Ouguiya", "Ouguiya", "no", "in use in 2016, no longer in ISO 4217"),
    "STD": ("Dobra", "Dobra", "no", "in use in 2016, no longer in ISO 4217"),
    "VEF": ("Bolívar Fuerte", "Bolívar fort", "no", "in use in 2016, no longer in ISO 4217"),
    "OTH": ("Other currency", "Autre devise", "no", "the tax authority's code for any other currency"),
}
CURRENCY_OVERRIDES = {
    "AZN": (None, "Manat azerbaïdjanais", "missing from the French catalogue"),
    "LAK": (None, "Kip laotien", "missing from the French catalogue"),
    "CNY": (None, "Yuan renminbi", "catalogue typo"),
    "ERN": (None, "Nakfa", "catalogue typo"),
    "ILS": (None, "Nouveau shekel israélien", "catalogue typo"),
    "LRD": (None, "Dollar libérien", "catalogue typo"),
    "TWD": (None, "Nouveau dollar de Taïwan", "catalogue typo"),
}

# Drop-down lists: the code is the value the forms store, so that code order
# is the order of the stored values.
ENUMERATIONS = [
    (LANGUAGE, [
        ("0", "English", "Anglais", "no"),
        ("1", "French", "Français", "no"),
    ]),
    (REPORT_CODE, [
        ("0", "Original", "Original", "yes"),
        ("1", "Amended", "Modifié", "yes"),
    ]),
    (SUMMARY_TYPE, [
        ("0", "Original", "Original", "yes"),
        ("1", "Additional", "Supplémentaire", "en"),
        ("2", "Amended", "Modifié", "yes"),
    ]),
    (FILING_METHOD, [
        ("1", "Paper - not done", "Papier - non terminé", "no"),
        ("2", "Paper - done", "Papier - terminé", "no"),
        ("3", "Internet - not done", "Internet - non terminé", "no"),
        ("4", "Internet - done", "Internet - terminé", "no"),
    ]),
    (DATA_TYPE, [
        ("1", "Original", "Original", "yes"),
        ("2", "Amended", "Modifié", "yes"),
        ("3", "Cancelled", "Annulé", "yes"),
    ]),
    (FED_TRANSMITTER, [
        ("1", "Own returns", "Vos propres déclarations", "no"),
        ("2", "Returns of others", "Déclarations d'autres personnes", "no"),
        ("3", "Own returns, purchased software", "Vos déclarations, logiciel acheté", "no"),
        ("4", "Software vendor", "Concepteur de logiciel", "no"),
    ]),
    (QUE_TRANSMITTER, [
        ("1", "Own slips", "Vos propres relevés", "no"),
        ("2", "Slips of others", "Relevés d'autres personnes", "no"),
        ("3", "Own slips and slips of others", "Vos relevés et ceux d'autres", "no"),
    ]),
    (QUE_SLIP_SOURCE, [
        ("1", "Revenu Québec forms", "Formulaires de Revenu Québec", "no"),
        ("2", "Third-party forms", "Formulaires d'un tiers", "no"),
        ("3", "Kestrin forms", "Formulaires Kestrin", "no"),
        ("4", "Combination of forms", "Combinaison de formulaires", "no"),
    ]),
]

NO_INCOME_CODE = ("00", "No income code", "Aucun code de revenu")

# NR4 income codes. English: the reference text where it fits, else a shorter
# form of it (note "shortened"), else the guide's wording as best known.
# French: written here for every code. All of it is to be checked against the
# 2016 guide.
INCOME_ENGLISH_SHORT = {
    "04": "Automotive – Assistance benefits",
    "06": "Death benefit (other than CPP/QPP)",
    "14": "Income-averaging annuity contracts",
    "32": "RRSP – Deemed on deregistration",
    "33": "RRSP – Deemed received on death",
    "39": "Superannuation/pension – Periodic",
    "40": "Superannuation/pension – Lump-sum",
}
INCOME_ENGLISH_GUESS = {
    "05": "Dividends",
    "08": "Estate or trust income",
    "09": "Rents – Real property",
    "10": "Rents – Other",
    "11": "Royalties – Copyright",
    "12": "Royalties – Other",
    "13": "Management or administration fees",
    "21": "Timber royalties",
    "22": "Capital gains dividends",
    "23": "Mutual fund trust distributions",
    "24": "Patronage dividends",
    "34": "Annuity payments",
    "35": "Retiring allowances",
    "36": "RCA – Distributions",
    "37": "RESP – Accumulated income payments",
    "38": "Supplementary unemployment benefits",
    "41": "Alimony or support payments",
    "44": "Employment Insurance benefits",
    "45": "Old Age Security pension",
    "46": "Taxable CPP benefits",
    "47": "CPP – Death benefit",
    "48": "CPP – Lump-sum payments",
    "49": "Taxable QPP benefits",
    "50": "QPP – Death benefit",
    "51": "QPP – Lump-sum payments",
    "52": "Film or video acting services",
    "53": "Restrictive covenant amounts",
    "54": "Salary deferral arrangement",
    "55": "Amounts from an employee trust",
    "56": "Other income under Part XIII",
    "57": "RRIF – Amounts deemed received",
    "58": "Interest – Fully exempt",
    "59": "Dividends – Non-arm's length",
    "60": "Interest – Participating debt",
    "62": "Non-arm's length interest payments",
}
INCOME_FRENCH = {
    "02": "Autres – Paiements périodiques",
    "03": "Autres – Paiements forfaitaires",
    "04": "Automobile – Prestations d'aide",
    "05": "Dividendes",
    "06": "Prestation de décès (sauf RPC/RRQ)",
    "07": "RPDB – Paiements périodiques",
    "08": "Revenu de succession ou de fiducie",
    "09": "Loyers – Biens immeubles",
    "10": "Loyers – Autres",
    "11": "Redevances – Droit d'auteur",
    "12": "Redevances – Autres",
    "13": "Frais de gestion ou administration",
    "14": "Rentes à versements invariables",
    "21": "Redevances forestières",
    "22": "Dividendes sur gains en capital",
    "23": "Distributions de fonds communs",
    "24": "Ristournes",
    "26": "FERR – Paiements périodiques",
    "27": "FERR – Paiements forfaitaires",
    "28": "REER – Paiements périodiques",
    "29": "REER – Remboursement de primes",
    "30": "REER – Remboursement de l'excédent",
    "31": "RPDB – Paiements forfaitaires",
    "32": "REER – Réputé reçu, désenregistré",
    "33": "REER – Réputé reçu au décès",
    "34": "Paiements de rente",
    "35": "Allocations de retraite",
    "36": "CER – Distributions",
    "37": "REEE – Paiements de revenu accumulé",
    "38": "Prestations supplémentaires chômage",
    "39": "Pension de retraite – Périodique",
    "40": "Pension de retraite – Forfaitaire",
    "41": "Pension alimentaire",
    "43": "REER – Paiements forfaitaires",
    "44": "Prestations d'assurance-emploi",
    "45": "Sécurité de la vieillesse",
    "46": "Prestations imposables du RPC",
    "47": "RPC – Prestation de décès",
    "48": "RPC – Paiements forfaitaires",
    "49": "Prestations imposables du RRQ",
    "50": "RRQ – Prestation de décès",
    "51": "RRQ – Paiements forfaitaires",
    "52": "Services d'acteur – Film ou vidéo",
    "53": "Clauses restrictives",
    "54": "Entente d'échelonnement du salaire",
    "55": "Montants d'une fiducie d'employés",
    "56": "Autre revenu de la partie XIII",
    "57": "FERR – Montants réputés reçus",
    "58": "Intérêts – Entièrement exonérés",
    "59": "Dividendes – Lien de dépendance",
    "60": "Intérêts – Créance participative",
    "61": "Intérêts – Sans lien de dépendance",
    "62": "Intérêts – Avec lien de dépendance",
    "63": "REEI",
    "64": "CELI – Montant imposable",
    "65": "RPAC – Paiement périodique",
    "66": "RPAC – Paiements forfaitaires",
    "88": "Impôt de récupération de la SV",
}
# The recipient form shows exemption codes in English in both languages.
EXEMPTION_ENGLISH = {"R": "Tax treaty - 212(1)(b) ...."}


class SourceError(Exception):
    pass


def fold(text):
    """The key collation of the record files: no case, no accents, ligatures spelled out."""
    out = []
    for ch in text:
        if ch in "Œœ":
            out.append("oe")
        elif ch in "Ææ":
            out.append("ae")
        elif ch == "ß":
            out.append("ss")
        elif ch in "Þþ":
            out.append("þ")
        else:
            base = unicodedata.normalize("NFD", ch)[0]
            out.append(base.lower())
    return "".join(out)


def capitalised(name):
    return name[:1].upper() + name[1:]


def load_iso(iso_dir, locale_dir, domain, key):
    with open(os.path.join(iso_dir, domain + ".json"), encoding="utf-8") as f:
        entries = json.load(f)[key]
    catalogue = gettext.translation(domain, localedir=locale_dir, languages=["fr"])
    return entries, catalogue


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def row(topic, code, english, french, verified, note=""):
    return {"topic": topic, "code": code, "english": english, "french": french,
            "verified": verified, "note": note}


def countries(iso_dir, locale_dir):
    entries, fr = load_iso(iso_dir, locale_dir, "iso_3166-1", "3166-1")
    rows = []
    for c in entries:
        code = c["alpha_3"]
        english, french = c["name"], capitalised(fr.gettext(c["name"]))
        verified, note = "yes", ""
        if code in COUNTRY_OVERRIDES:
            en, fre, why = COUNTRY_OVERRIDES[code]
            english, french = en or english, fre or french
            verified, note = "no", "override: " + why
        rows.append(row(COUNTRY, code, english, french, verified, note))
    return rows


def subdivisions(iso_dir, locale_dir):
    entries, fr = load_iso(iso_dir, locale_dir, "iso_3166-2", "3166-2")
    provinces, states = [], []
    for s in entries:
        country, code = s["code"].split("-")
        if country not in ("CA", "US"):
            continue
        if country == "US" and s["type"] == "Outlying area" and code not in US_TERRITORIES:
            continue
        english, french = s["name"], fr.gettext(s["name"])
        verified, note = "yes", ""
        if s["code"] in SUBDIVISION_FRENCH:
            french, verified, note = SUBDIVISION_FRENCH[s["code"]], "en", "override: Canadian spelling"
        (provinces if country == "CA" else states).append((code, english, french, verified, note))
    if len(provinces) != 13 or len(states) != 56:
        raise SourceError(f"expected 13 provinces and 56 states, found {len(provinces)} and {len(states)}")
    rows = [row(PROVINCE, *p) for p in provinces]
    rows += [row(STATE, *s) for s in states]
    rows += [row(PROV_STATE, *p) for p in provinces + states]
    rows.append(row(PROV_STATE, OUTSIDE_CODE, OUTSIDE[0], OUTSIDE[1], "no", "address outside Canada and the U.S."))
    return rows


def currencies(iso_dir, locale_dir):
    entries, fr = load_iso(iso_dir, locale_dir, "iso_4217", "4217")
    rows = []
    for c in entries:
        code = c["alpha_3"]
        if code in CURRENCY_EXCLUDED:
            continue
        english, french = c["name"], capitalised(fr.gettext(c["name"]))
        verified, note = "yes", ""
        if code in CURRENCY_OVERRIDES:
            en, fre, why = CURRENCY_OVERRIDES[code]
            english, french = en or english, fre or french
            verified, note = "en", "override: " + why
        rows.append(row(CURRENCY, code, english, french, verified, note))
    for code, (english, french, verified, why) in CURRENCY_ADDED.items():
        rows.append(row(CURRENCY, code, english, french, verified, why))
    return rows


def enumerations():
    rows = []
    for topic, items in ENUMERATIONS:
        for code, english, french, verified in items:
            rows.append(row(topic, code, english, french, verified))
    return rows


def income_codes(data_dir):
    rows = [row(INCOME_NR4, NO_INCOME_CODE[0], NO_INCOME_CODE[1], NO_INCOME_CODE[2], "no", "line without income code")]
    for r in read_csv(os.path.join(data_dir, "nr4-income-codes.csv")):
        code, english = r["code"], r["english"]
        if r["french"]:
            raise SourceError(f"income code {code} now has a French text: take it into the script")
        french = INCOME_FRENCH.get(code)
        if french is None:
            raise SourceError(f"income code {code} has no French text in the script")
        if english and code in INCOME_ENGLISH_SHORT:
            rows.append(row(INCOME_NR4, code, INCOME_ENGLISH_SHORT[code], french, "en", "English shortened, French written here"))
        elif english:
            rows.append(row(INCOME_NR4, code, english, french, "en", "French written here"))
        elif code in INCOME_ENGLISH_GUESS:
            rows.append(row(INCOME_NR4, code, INCOME_ENGLISH_GUESS[code], french, "no", "both written here from the guide as best known"))
        else:
            raise SourceError(f"income code {code} has no English text")
    return rows


def exemption_codes(data_dir):
    rows = []
    for r in read_csv(os.path.join(data_dir, "nr4-exemption-codes.csv")):
        english = EXEMPTION_ENGLISH.get(r["code"], r["english"])
        rows.append(row(EXEMPTION, r["code"], english, english, "yes", "shown in English in both languages"))
    return rows


def check(rows):
    problems = []
    seen = {}
    for r in rows:
        where = f"topic {r['topic']} code {r['code']!r}"
        code = r["code"]
        if not code or len(code) > CODE_LENGTH or code != code.strip():
            problems.append(f"{where}: a code has 1 to {CODE_LENGTH} characters")
        k = ("code", r["topic"], fold(code))
        if k in seen:
            problems.append(f"{where}: same code as {seen[k]!r}")
        seen[k] = code
        limit = COUNTRY_LENGTH if r["topic"] == COUNTRY else DESC_LENGTH
        for language in ("english", "french"):
            text = r[language]
            if not text or text != text.strip():
                problems.append(f"{where}: {language} text is blank or padded")
            if len(text) > limit:
                problems.append(f"{where}: {language} text {text!r} has {len(text)} characters, at most {limit}")
            if any(ch in text for ch in "|\t\r\n"):
                problems.append(f"{where}: {language} text holds '|', a tab or a line break")
            try:
                text.encode("cp1252")
            except UnicodeEncodeError:
                problems.append(f"{where}: {language} text {text!r} is not Windows-1252")
            k = (language, r["topic"], fold(text))
            if k in seen:
                problems.append(f"{where}: {language} text {text!r} equals that of code {seen[k]!r}")
            seen[k] = code
        if r["verified"] not in ("yes", "en", "no"):
            problems.append(f"{where}: verified is yes, en or no")
    if problems:
        raise SourceError("\n".join(problems))


def read_existing(path):
    ids, next_id = {}, 1
    if not os.path.exists(path):
        return ids, next_id
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                parts = line[1:].split()
                if len(parts) == 2 and parts[0] == "next_id":
                    next_id = int(parts[1])
                continue
            if not line or line.startswith("id\t"):
                continue
            cells = line.split("\t")
            ids[(int(cells[1]), cells[2])] = int(cells[0])
    if ids:
        next_id = max(next_id, max(ids.values()) + 1)
    return ids, next_id


def assign_ids(rows, existing, next_id):
    used = set(existing.values()) | set(PINNED.values())
    for key, pinned in PINNED.items():
        if key in existing and existing[key] != pinned:
            raise SourceError(f"topic {key[0]} code {key[1]!r} has id {existing[key]}, must be {pinned}")
        if not any((r["topic"], r["code"]) == key for r in rows):
            raise SourceError(f"topic {key[0]} code {key[1]!r} (row {pinned}) is missing")
    added = []
    for r in rows:
        key = (r["topic"], r["code"])
        if key in existing:
            r["id"] = existing[key]
        elif key in PINNED:
            r["id"] = PINNED[key]
        else:
            while next_id in used:
                next_id += 1
            r["id"] = next_id
            used.add(next_id)
            added.append(r)
    next_id = max(used) + 1
    for key, old in existing.items():
        if not any((r["topic"], r["code"]) == key for r in rows):
            print(f"row {old} (topic {key[0]} code {key[1]!r}) dropped; its id stays retired", file=sys.stderr)
    return added, next_id


def write(path, rows, next_id):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rows = sorted(rows, key=lambda r: (r["topic"], fold(r["code"])))
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        f.write("# Rows of the lookup files English.TPS and French.TPS, written by\n")
        f.write("# tools/make_lookup_sources.py: change the script, not this file. Ids never\n")
        f.write("# change and are never given twice; next_id is the first id not yet given.\n")
        f.write(f"# next_id {next_id}\n")
        f.write("id\ttopic\tcode\tenglish\tfrench\tverified\tnote\n")
        for r in rows:
            f.write("\t".join(str(r[k]) for k in ("id", "topic", "code", "english", "french", "verified", "note")) + "\n")
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=os.path.join(os.path.dirname(ROOT), "shared", "data"))
    parser.add_argument("--iso", default="/usr/share/iso-codes/json")
    parser.add_argument("--locale", default="/usr/share/locale")
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "lookup", "lookup.tsv"))
    args = parser.parse_args()
    try:
        rows = (countries(args.iso, args.locale) + subdivisions(args.iso, args.locale)
                + currencies(args.iso, args.locale) + enumerations()
                + income_codes(args.data) + exemption_codes(args.data))
        check(rows)
        existing, next_id = read_existing(args.out)
        added, next_id = assign_ids(rows, existing, next_id)
        write(args.out, rows, next_id)
    except (SourceError, OSError) as e:
        print(f"make_lookup_sources: {e}", file=sys.stderr)
        return 1
    print(f"{len(rows)} rows, {len(added)} new, next id {next_id}: {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
