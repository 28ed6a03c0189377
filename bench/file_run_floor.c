/* The floor of `nr4 file`: the least a program must do to write the same
 * return from the same files. One query on the payer file (the payers the
 * return takes), one on the recipient file (their recipients with NR4 data,
 * in payer order), each row's values read in their own types, and the XML of
 * every slip and summary written as the return has it (elements, order,
 * indentation, Windows-1252, escapes, fields cut to the work records'
 * widths), then synced to disk and renamed into place as the program does.
 * Usage: file_run_floor PAYERS.TPS RECIPIENTS.TPS YEAR OUT.xml
 * Prints the bytes and the slips written. */
#include <sqlite3.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Output state shared by all the writers below: the first used bytes of buffer wait to go to the
   descriptor out, and written counts only bytes already flushed. */
static char buffer[1 << 20];
static size_t used;
static int out;
static long long written;

/* Empties the buffer to the file. One write may take fewer bytes than asked for, so the loop goes
   on from where the last one stopped; an error ends the program, so callers have nothing to check. */
static void flush_out(void)
{
    size_t at = 0;
    while (at < used) {
        const ssize_t n = write(out, buffer + at, used - at);
        if (n <= 0) {
            perror("write");
            exit(1);
        }
        at += (size_t)n;
    }
    written += (long long)used;
    used = 0;
}

static void put(const char* s, size_t n)
{
    /* Flushing happens only when the next piece would not fit. A single piece must be no longer
       than the whole buffer, since it is copied in one go after the flush. */
    if (used + n > sizeof buffer)
        flush_out();
    memcpy(buffer + used, s, n);
    used += n;
}
/* The size is taken at compile time, less the closing NUL, so the argument must be a string
   literal; a pointer would give the size of the pointer. */
#define PUT(literal) put(literal, sizeof(literal) - 1)

/* Text cut to width characters, trailing blanks dropped, UTF-8 to
 * Windows-1252 (the Latin-1 range) and the XML escapes. */
static void text(const unsigned char* s, int width)
{
    /* Holds one byte per character kept, so width may be at most 1024; the widest field written
       here is 30. */
    unsigned char one[1024];
    int n = 0;
    for (int chars = 0; *s && chars < width; ++chars) {
        unsigned c = *s++;
        /* A lead byte with a continuation byte after it becomes one output byte: É is C3 89, and
           (03 << 6) | 09 gives C9. Further continuation bytes are passed over, so the sequence
           counts once towards the width. */
        if (c >= 0xC0 && (*s & 0xC0) == 0x80) {
            c = ((c & 0x1F) << 6) | (*s++ & 0x3F);
            while ((*s & 0xC0) == 0x80)
                ++s;
        }
        one[n++] = (unsigned char)c;
    }
    /* Trimmed after the cut, so a blank that the cut leaves at the end goes too. */
    while (n > 0 && one[n - 1] == ' ')
        --n;
    /* Escapes are written only now, when the width has been applied, so a field of 30 characters
       may take more than 30 bytes in the file and no escape is ever cut in half. */
    for (int i = 0; i < n; ++i) {
        switch (one[i]) {
        case '&': PUT("&amp;"); break;
        case '<': PUT("&lt;"); break;
        case '>': PUT("&gt;"); break;
        case '\'': PUT("&apos;"); break;
        case '"': PUT("&quot;"); break;
        default: put((const char*)&one[i], 1);
        }
    }
}

/* True for an empty string as well as for one of spaces only. The pointer must not be NULL, which
   TEXT takes care of for columns. */
static int blank(const unsigned char* s)
{
    while (*s == ' ')
        ++s;
    return *s == 0;
}

/* Writes the element even when the value is empty; callers test optional fields with blank first.
   The name goes out as it stands, without escapes. */
static void element(const char* indent, const char* name, const unsigned char* value, int width)
{
    const size_t len = strlen(name);
    put(indent, strlen(indent));
    PUT("<");
    put(name, len);
    PUT(">");
    text(value, width);
    PUT("</");
    put(name, len);
    PUT(">\r\n");
}

/* Works in whole cents, so no rounding enters: 123405 is written as 1234.05 and 5 as 0.05. */
static void amount(const char* indent, const char* name, long long cents)
{
    char digits[64];
    const int n = snprintf(digits, sizeof digits, "%lld.%02lld", cents / 100, cents % 100);
    const size_t len = strlen(name);
    put(indent, strlen(indent));
    PUT("<");
    put(name, len);
    PUT(">");
    put(digits, (size_t)n);
    PUT("</");
    put(name, len);
    PUT(">\r\n");
}

/* Turns an SQL NULL into an empty string, so that the text helpers can read every column. The text
   belongs to SQLite and lasts only until the statement's next step or its end, which is why payers
   are copied while slips are written straight from the row. */
#define TEXT(st, i) (sqlite3_column_text(st, i) ? sqlite3_column_text(st, i) : (const unsigned char*)"")

/* What a payer's slips and summary need, kept after the payer query has ended. Each text array is
   one byte larger than the width its element is written with, leaving room for the closing NUL:
   name holds 30 bytes and the NUL. */
struct payer {
    long long id;
    unsigned char account[16], code[2][3], currency[2][4], name[2][31], addr[2][31], city[29], prov[3], country[4],
        pcode[11], contact[23];
    long long phone;
};

/* strncpy leaves no NUL when the source fills the space, so the last byte is set by hand. A
   shorter source is padded with zeros. */
static void copy(unsigned char* to, const unsigned char* from, size_t size)
{
    strncpy((char*)to, (const char*)from, size - 1);
    to[size - 1] = 0;
}

/* Returns a statement ready to bind and step; a failed prepare ends the program. The caller
   finalizes it. */
static sqlite3_stmt* query(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &st, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        exit(1);
    }
    return st;
}

/* Writes a payer's summary and also closes the NR4 and Return elements that main opened, so it
   must run exactly once for each return begun. The totals, in cents, are gross and tax of the
   first income, then gross and tax of the second. */
static void summary(const struct payer* p, const char* year, long long slips, const long long totals[4])
{
    static const char* const in = "               ";
    PUT("         <NR4Summary>\r\n");
    element("            ", "nr_acct_nbr", p->account, 15);
    PUT("            <PAYR_NM>\r\n");
    element(in, "l1_nm", p->name[0], 30);
    if (!blank(p->name[1]))
        element(in, "l2_nm", p->name[1], 30);
    PUT("            </PAYR_NM>\r\n            <PAYR_ADDR>\r\n");
    element(in, "addr_l1_txt", p->addr[0], 30);
    if (!blank(p->addr[1]))
        element(in, "addr_l2_txt", p->addr[1], 30);
    element(in, "cty_nm", p->city, 28);
    element(in, "prov_cd", p->prov, 2);
    element(in, "cntry_cd", p->country, 3);
    element(in, "pstl_cd", p->pcode, 10);
    PUT("            </PAYR_ADDR>\r\n            <CNTC>\r\n");
    element(in, "cntc_nm", p->contact, 22);
    char number[32];
    /* The ten digits are split by division: 6135550123 gives 613 here, and below 613555 % 1000 =
       555 and 0123. The zero padding keeps leading zeros that the number itself has lost. */
    snprintf(number, sizeof number, "%03lld", p->phone / 10000000);
    element(in, "cntc_area_cd", (const unsigned char*)number, 3);
    snprintf(number, sizeof number, "%03lld-%04lld", p->phone / 10000 % 1000, p->phone % 10000);
    element(in, "cntc_phn_nbr", (const unsigned char*)number, 8);
    PUT("            </CNTC>\r\n");
    element("            ", "tx_yr", (const unsigned char*)year, 4);
    snprintf(number, sizeof number, "%07lld", slips);
    element("            ", "slp_cnt", (const unsigned char*)number, 7);
    PUT("            <rpt_tcd>O</rpt_tcd>\r\n");
    char head[160];
    /* The attributes join both incomes, while the elements after them keep the two apart: gross
       totals of 10050 and 295 cents give 103.45. */
    const int n = snprintf(head, sizeof head,
                           "            <NR4_TAMT tot_incamt=\"%lld.%02lld\" tot_tx_wthld=\"%lld.%02lld\">\r\n",
                           (totals[0] + totals[2]) / 100, (totals[0] + totals[2]) % 100, (totals[1] + totals[3]) / 100,
                           (totals[1] + totals[3]) % 100);
    put(head, (size_t)n);
    amount(in, "tot_gro_1_incamt", totals[0]);
    amount(in, "tot_nr_tx_1_amt", totals[1]);
    amount(in, "tot_gro_2_incamt", totals[2]);
    amount(in, "tot_nr_tx_2_amt", totals[3]);
    PUT("            </NR4_TAMT>\r\n         </NR4Summary>\r\n      </NR4>\r\n   </Return>\r\n");
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: file_run_floor PAYERS.TPS RECIPIENTS.TPS YEAR OUT.xml\n");
        return 2;
    }
    const char* year = argv[3];
    char temporary[4096];
    /* The temporary name only adds a suffix to the target, so both lie in the same directory and
       the rename at the end need not cross file systems. */
    snprintf(temporary, sizeof temporary, "%s.floor-tmp", argv[4]);
    out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        perror(temporary);
        return 1;
    }

    sqlite3* payers_db;
    sqlite3* recipients_db;
    if (sqlite3_open_v2(argv[1], &payers_db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK
        || sqlite3_open_v2(argv[2], &recipients_db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        fprintf(stderr, "cannot open the record files\n");
        return 1;
    }
    /* The payers the return takes: its year and kind, filed electronically, with slips. */
    sqlite3_stmt* st = query(payers_db,
                             "SELECT AUTOINC, NR_ACCTNUMBER, INCCODE01, INCCODE02, CURRENCYCODE01, CURRENCYCODE02,"
                             " SLIPNAME_01, SLIPNAME_02, SLIPADDR_01, SLIPADDR_02, SLIPCITY, SLIPPROV,"
                             " SLIPCOUNTRY_CODE, SLIPPCODE, CONTACTNAME, CONTACTPHONE FROM data"
                             " WHERE _reserved = 0 AND YEAR = ?1 AND DATAORGAMCXL = '1' AND NUMBERSLIPSNR >= 1"
                             " AND FILINGMETHOD BETWEEN '3' AND '9' AND length(FILINGMETHOD) = 1 ORDER BY AUTOINC");
    /* The year points into argv, which lives as long as the program, so SQLite need not copy it. */
    sqlite3_bind_text(st, 1, year, -1, SQLITE_STATIC);
    struct payer* taken = NULL;
    size_t count = 0, room = 0;
    long long most = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (count == room) {
            /* Room starts at 1024 and doubles. realloc may move the array, so no pointer into it
               may be kept across rounds of this loop. */
            room = room ? room * 2 : 1024;
            taken = realloc(taken, room * sizeof *taken);
        }
        struct payer* p = &taken[count++];
        p->id = sqlite3_column_int64(st, 0);
        copy(p->account, TEXT(st, 1), sizeof p->account);
        copy(p->code[0], TEXT(st, 2), sizeof p->code[0]);
        copy(p->code[1], TEXT(st, 3), sizeof p->code[1]);
        copy(p->currency[0], TEXT(st, 4), sizeof p->currency[0]);
        copy(p->currency[1], TEXT(st, 5), sizeof p->currency[1]);
        copy(p->name[0], TEXT(st, 6), sizeof p->name[0]);
        copy(p->name[1], TEXT(st, 7), sizeof p->name[1]);
        copy(p->addr[0], TEXT(st, 8), sizeof p->addr[0]);
        copy(p->addr[1], TEXT(st, 9), sizeof p->addr[1]);
        copy(p->city, TEXT(st, 10), sizeof p->city);
        copy(p->prov, TEXT(st, 11), sizeof p->prov);
        copy(p->country, TEXT(st, 12), sizeof p->country);
        copy(p->pcode, TEXT(st, 13), sizeof p->pcode);
        copy(p->contact, TEXT(st, 14), sizeof p->contact);
        p->phone = sqlite3_column_int64(st, 15);
        if (p->id > most)
            most = p->id;
    }
    sqlite3_finalize(st);
    /* A table indexed directly by payer number, one longer than the largest number so that this
       one is a valid index. calloc leaves NULL for numbers that were not taken. */
    struct payer** byId = calloc((size_t)most + 1, sizeof *byId);
    /* Filled only now that the array has stopped growing and its addresses are final. */
    for (size_t i = 0; i < count; ++i)
        byId[taken[i].id] = &taken[i];

    PUT("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n<Submission "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\nxsi:noNamespaceSchemaLocation=\"layout-"
        "topologie.xsd\">\r\n   <T619>\r\n      <sbmt_ref_id>48213907</sbmt_ref_id>\r\n   </T619>\r\n");

    /* The order by payer number brings all slips of a payer together, and the loop below relies on
       it: it starts a new return whenever the payer changes. */
    st = query(recipients_db,
               "SELECT PAYERAUTOINC, SURNAME_1, GIVEN_1, INITIAL_1, SURNAME_2, GIVEN_2, RCPTTYPE, NAME_01, NAME_02,"
               " ADDR_01, ADDR_02, CITY, PROV, COUNTRY_CODE, PCODE, TAXCOUNTRYCODE, FOREIGNSIN, USER_ID,"
               " BOX16_GROSS, BOX17_WITHHELD, BOX18_EXEMPTCODE, BOX26_GROSS, BOX27_WITHHELD, BOX28_EXEMPTCODE"
               " FROM data WHERE _reserved = 0 AND PRINT_NR <> 0 ORDER BY PAYERAUTOINC, AUTOINC");
    static const char* const at = "            ";
    static const char* const in = "               ";
    const struct payer* current = NULL;
    long long slips = 0, allSlips = 0, totals[4] = {0, 0, 0, 0};
    while (sqlite3_step(st) == SQLITE_ROW) {
        const long long id = sqlite3_column_int64(st, 0);
        /* The range test comes before the lookup. Recipients of a payer that the first query left
           out find NULL and are skipped. */
        const struct payer* p = id >= 0 && id <= most ? byId[id] : NULL;
        if (!p)
            continue;
        /* A change of payer closes the return before it, with the counts gathered so far, and only
           then starts the next and clears them. For the first payer there is nothing to close. */
        if (p != current) {
            if (current)
                summary(current, year, slips, totals);
            PUT("   <Return>\r\n      <NR4>\r\n");
            current = p;
            slips = 0;
            memset(totals, 0, sizeof totals);
        }
        ++slips;
        PUT("         <NR4Slip>\r\n");
        const unsigned char* type = TEXT(st, 6);
        /* Types 1 and 2, and a missing type, are written with surname and given name; any other
           type takes the two name lines. */
        if (type[0] == '1' || type[0] == '2' || blank(type)) {
            PUT("            <RCPNT_NM>\r\n");
            element(in, "snm", TEXT(st, 1), 20);
            element(in, "gvn_nm", TEXT(st, 2), 12);
            element(in, "init", TEXT(st, 3), 1);
            PUT("            </RCPNT_NM>\r\n");
            if (!blank(TEXT(st, 4))) {
                PUT("            <SEC_RCPNT_NM>\r\n");
                element(in, "sec_snm", TEXT(st, 4), 20);
                element(in, "sec_gvn_nm", TEXT(st, 5), 12);
                PUT("            </SEC_RCPNT_NM>\r\n");
            }
        } else {
            PUT("            <ENTPRS_NM>\r\n");
            element(in, "l1_nm", TEXT(st, 7), 30);
            if (!blank(TEXT(st, 8)))
                element(in, "l2_nm", TEXT(st, 8), 30);
            PUT("            </ENTPRS_NM>\r\n");
        }
        PUT("            <RCPNT_ADDR>\r\n");
        element(in, "addr_l1_txt", TEXT(st, 9), 30);
        if (!blank(TEXT(st, 10)))
            element(in, "addr_l2_txt", TEXT(st, 10), 30);
        element(in, "cty_nm", TEXT(st, 11), 28);
        const unsigned char* country = TEXT(st, 13);
        /* Three characters are compared, so blanks after the code do not matter. For these two
           countries the recipient's own province is written; any other gets ZZ and the foreign
           postal code element. */
        const int home = strncmp((const char*)country, "CAN", 3) == 0 || strncmp((const char*)country, "USA", 3) == 0;
        element(in, "ste_cd", home ? TEXT(st, 12) : (const unsigned char*)"ZZ", 2);
        element(in, "cntry_cd", country, 3);
        if (!blank(TEXT(st, 14)))
            element(in, home ? "pstl_cd" : "fgn_pstl_cd", TEXT(st, 14), 10);
        PUT("            </RCPNT_ADDR>\r\n");
        element(at, "tx_cntry_cd", TEXT(st, 15), 3);
        element(at, "fssn_nbr", blank(TEXT(st, 16)) ? (const unsigned char*)"00000000000000000000" : TEXT(st, 16), 20);
        element(at, "nr_acct_nbr", p->account, 15);
        element(at, "rcpnt_tcd", type, 1);
        element(at, "payr_nbr", TEXT(st, 17), 20);
        long long money[4];
        for (int i = 0; i < 2; ++i) {
            /* Income i fills money[2 * i] with the gross and money[2 * i + 1] with the tax. Both
               are read before the test for zero, as the amounts and totals further down use all
               four. */
            money[2 * i] = sqlite3_column_int64(st, i == 0 ? 18 : 21);
            money[2 * i + 1] = sqlite3_column_int64(st, i == 0 ? 19 : 22);
            if (money[2 * i] == 0 && money[2 * i + 1] == 0)
                continue;
            element(at, i == 0 ? "inc_1_tcd" : "inc_2_tcd", p->code[i], 2);
            element(at, i == 0 ? "crcy_1_cd" : "crcy_2_cd", p->currency[i], 3);
            const unsigned char* exempt = TEXT(st, i == 0 ? 20 : 23);
            if (!blank(exempt))
                element(at, i == 0 ? "tx_xmpt_1_cd" : "tx_xmpt_2_cd", exempt, 1);
        }
        PUT("            <NR4_AMT>\r\n");
        for (int i = 0; i < 2; ++i) {
            /* The same test as above, so codes and amounts appear for the same incomes. A tax of
               zero beside a gross amount is left out. */
            if (money[2 * i] == 0 && money[2 * i + 1] == 0)
                continue;
            amount(in, i == 0 ? "gro_1_incamt" : "gro_2_incamt", money[2 * i]);
            if (money[2 * i + 1] != 0)
                amount(in, i == 0 ? "nr_tx_1_amt" : "nr_tx_2_amt", money[2 * i + 1]);
        }
        PUT("            </NR4_AMT>\r\n            <rpt_tcd>O</rpt_tcd>\r\n         </NR4Slip>\r\n");
        for (int i = 0; i < 4; ++i)
            totals[i] += money[i];
        ++allSlips;
    }
    sqlite3_finalize(st);
    /* The loop closes a return only when another payer follows, so the last one is closed here;
       with no slips at all there is none to close. */
    if (current)
        summary(current, year, slips, totals);
    PUT("</Submission>\r\n");
    /* Must come before the sync, which reaches only what has been handed to the system, and before
       written is printed. */
    flush_out();
    /* The order matters: the data is synced and the file closed before it takes the final name,
       and a failure at any step stops the ones after it, so the target is replaced only by a
       complete file. */
    if (fsync(out) != 0 || close(out) != 0 || rename(temporary, argv[4]) != 0) {
        perror(argv[4]);
        return 1;
    }
    sqlite3_close(payers_db);
    sqlite3_close(recipients_db);
    free(byId);
    free(taken);
    printf("%lld bytes, %lld slips\n", written, allSlips);
    return 0;
}
