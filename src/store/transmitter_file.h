#pragma once

#include "platform/records/file_def.h"

#include <span>
#include <string_view>

namespace nr4::store {

// the transmitter of the electronic return, "TRA:".
const records::FileDef& transmitterDef();

// The fields of the layout in storage order.
inline constexpr records::FieldDef transmitterFields[] = {
    records::longField("AUTOINC"),
    records::textField("NAME01", 30),
    records::textField("NAME02", 30),
    records::textField("ADDR01", 30),
    records::textField("ADDR02", 30),
    records::textField("CITY", 28),
    records::textField("PROV", 2),
    records::textField("POSTCODE", 10),
    records::textField("TECHSEX", 1),
    records::textField("TECHNAME", 22),
    records::decimalField("TECHPHONE", 11, 0),
    records::decimalField("TECHEXTENSION", 5, 0),
    records::textField("TECHEMAIL", 60),
    records::decimalField("TECHFAX", 11, 0),
    records::textField("ACCTGNAME", 22),
    records::decimalField("ACCTGPHONE", 11, 0),
    records::ushortField("ACCTGEXTENSION"),
    records::textField("LANGUAGEISFRENCH", 1),
    records::longField("FEDMMNUMBER"),
    records::textField("FEDDATATYPE", 1),
    records::textField("FEDTRANSMITTERTYPE", 1),
    records::longField("QUENPNUMBER"),
    records::textField("QUEENTERPRISENUM", 10),
    records::decimalField("QUEIDENTIFIER", 15, 0),
    records::textField("QUEDATATYPE", 1),
    records::textField("QUETRANSMITTERTYPE", 1),
    records::textField("QUERELEVESOURCE", 1),
    records::longField("SERIAL_R1_LASER"),
    records::longField("SERIAL_R3_LASER"),
    records::longField("SERIAL_R4_LASER"),
    records::longField("SERIAL_R24_LASER"),
    records::longField("SERIAL_R30_LASER"),
    records::longField("SERIAL_R31_LASER"),
    records::longField("SERIAL_R1_MFILE"),
    records::longField("SERIAL_R3_MFILE"),
    records::longField("SERIAL_R4_MFILE"),
    records::longField("SERIAL_R24_MFILE"),
    records::longField("SERIAL_R30_MFILE"),
    records::longField("SERIAL_R31_MFILE"),
    records::longField("PDL_PROV"),
    records::longField("PDL_COUNTRY"),
    // The account the sender logs in with to file electronically: its kind
    // (an AccountKind code) and number, and a representative's RepID.
    records::addedLater(records::textField("LOGINKIND", 5)),
    records::addedLater(records::textField("LOGINACCOUNT", 15)),
    records::addedLater(records::textField("REPID", 7)),
};

// A field of the layout by its declared name (TRA:NAME), checked while compiling.
consteval records::FieldRef tra(std::string_view name) { return records::fieldOf(transmitterFields, name); }

// The kinds of account a transmitter logs in with: the code stored in
// TRA:LOGINKIND is the element the transmittal names it by.
struct AccountKind {
    std::string_view code;  // "nr4"
    std::string_view pattern;  // "AAA999999": A a letter, 9 a digit
    std::string_view english;  // as the windows and the transmittal sheet name it
    std::string_view french;
};
inline constexpr AccountKind accountKinds[] = {
    {"nr4", "AAA999999", "NR4 account", "Compte NR4"},
    {"trust", "A99999999", "Trust account", "Compte de fiducie"},
    {"bn15", "999999999AA9999", "Business number (15 characters)", "Numéro d'entreprise (15 caractères)"},
    {"bn9", "999999999", "Business number (9 digits)", "Numéro d'entreprise (9 chiffres)"},
};
// The kind of that code (blanks ignored), or nothing.
const AccountKind* accountKindOf(std::string_view code);
// A RepID: seven letters or digits.
inline constexpr std::string_view repIdPattern = "XXXXXXX";
bool isRepId(std::string_view value);

}  // namespace nr4::store
