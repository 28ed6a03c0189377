/*
 * Holds the record layouts the store declares to fixed expectations: their sizes, keys, default
 * values and field checks. The tests of sizes, keys, signatures and checks work on the definitions
 * and on records in memory, while those of the defaults and of the earlier transmitter layout open
 * real files in a temporary directory. Definitions that describe the same kind of file are
 * compared by layout signature. The same signature decides in the last test whether an older file
 * can be taken over and given its new fields.
 */
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/file_names.h"
#include "store/lookup_file.h"
#include "store/payer_file.h"
#include "store/print_one_file.h"
#include "store/recipient_file.h"
#include "store/tag_file_file.h"
#include "store/tag_file_pos_file.h"
#include "store/tag_set_file.h"
#include "store/transmitter_file.h"
#include "store/users_file.h"
#include "store/work_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nr4::store {
namespace {

using records::FieldType;
using records::FileDef;

// Bytes a field takes in the documented layouts: an exact decimal packs two
// digits a byte plus the sign.
int bytesOf(const records::FieldDef& f)
{
    // A type not handled here counts as 0 bytes, so the sum for its layout no longer matches the
    // declared size.
    switch (f.type) {
    case FieldType::Long:
    case FieldType::Date: return 4;
    case FieldType::Short:
    case FieldType::UShort: return 2;
    case FieldType::Byte: return 1;
    case FieldType::Text: return f.size;
    // The division drops the remainder: 9 digits take 9 / 2 + 1 = 5 bytes, and 10 digits take 6.
    case FieldType::Decimal: return f.size / 2 + 1;
    }
    return 0;
}

TEST(RecordFiles, EveryLayoutHasItsDocumentedSize)
{
    for (const auto& info : keyedFiles()) {
        const FileDef& def = info.def();
        int bytes = 0;
        for (const auto& f : def.fields())
            bytes += bytesOf(f);
        // The declared size and the field list are independent statements, so a field added,
        // dropped or resized without the other fails here.
        EXPECT_EQ(bytes, def.recordSize()) << def.label();
    }
    // For these four layouts just the declared size is checked; their fields are not added up.
    EXPECT_EQ(rctSlipsNR4.recordSize, 452);
    EXPECT_EQ(rctSumsNR4.recordSize, 552);
    EXPECT_EQ(rctDataNR4.recordSize, 452);
    EXPECT_EQ(outputXml.recordSize, 250);
}

TEST(RecordFiles, KeysCarryTheirComponentsAndDescriptions)
{
    struct Case {
        const FileDef& def;
        const char* key;
        std::vector<const char*> components;
        bool unique;
        bool autoNumber;
        const char* description;
    };
    // The order of the components counts, because a range fixes the leading ones. A key that ends
    // in AUTOINC can be unique and still allow equal names, as EMP:KeyName does, since the id
    // tells the records apart. Descriptions are mostly the prefix and the key name, but PayerKey
    // has a text of its own.
    const Case cases[] = {
        {payerDef(), "KeyAutoInc", {"AUTOINC"}, true, true, "PYR:KeyAutoInc"},
        {payerDef(), "KeySumName", {"SLIPNAME_01", "AUTOINC"}, false, false, "PYR:KeySumName"},
        {payer2Def(), "KeyUser", {"USER_ID", "AUTOINC"}, false, false, "PYR2:KeyUser"},
        {payer2015Def(), "KeyAutoInc", {"AUTOINC"}, true, true, "P150:KeyAutoInc"},
        {recipientDef(), "KeyName", {"PAYERAUTOINC", "NAME_01", "AUTOINC"}, true, false, "EMP:KeyName"},
        {recipientDef(), "KeyPayer", {"PAYERAUTOINC", "AUTOINC"}, false, false, "EMP:KeyPayer"},
        {recipient2015Def(), "KeyUser", {"PAYERAUTOINC", "USER_ID", "AUTOINC"}, true, false, "C150:KeyUser"},
        {usersDef(), "KeyUserName", {"USERNAME"}, true, false, "USR:KeyUserName"},
        {lookupDef(), "KeyAutoInc", {"AUTOINC"}, true, false, "LOO:KeyAutoInc"},
        {lookupDef(), "Key_Desc", {"TOPIC", "DESC"}, true, false, "LOO:Key_Desc"},
        {transmitterDef(), "KeyAutoInc", {"AUTOINC"}, true, true, "TRA:KeyAutoInc"},
        {tagSetDef(), "UsrSourceDateKey", {"USR", "SOURCE", "DATE"}, false, false, "TS_:UsrSourceDateKey"},
        {tagFileDef(), "PtrKey", {"USR", "TBL", "PTR"}, true, false, "TF_:PtrKey"},
        {tagFileDef(), "PayerKey", {"USR", "TBL", "SUMNAME", "PAYERAUTOINC"}, false, false, "Payer summary name key"},
        {tagFilePosDef(), "PosKey", {"USR", "TBL", "POS"}, true, false, "TP_:PosKey"},
        {printOneDef(),
         "KeyPrintSeq",
         {"USER", "TAGNUMBER", "PAYERAUTOINC", "NAME", "RCPTAUTOINC"},
         false,
         false,
         "ONE:KeyPrintSeq"},
    };
    for (const auto& c : cases) {
        const int k = c.def.keyIndex(c.key);
        // A negative index means the layout has no key of that name, and key(k) must not be called
        // with it.
        ASSERT_GE(k, 0) << c.def.label() << " " << c.key;
        const auto& key = c.def.key(k);
        // The loop below indexes both lists by the same position, so their lengths must agree
        // first.
        ASSERT_EQ(key.components.size(), c.components.size()) << c.key;
        // A key holds field indexes, which are turned back into names here, so the table does not
        // depend on where a field stands in the record.
        for (std::size_t i = 0; i < c.components.size(); ++i)
            EXPECT_EQ(c.def.field(key.components[i]).name, c.components[i]) << c.key;
        EXPECT_EQ(key.unique, c.unique) << c.key;
        EXPECT_EQ(key.autoNumber, c.autoNumber) << c.key;
        EXPECT_EQ(key.description, c.description);
    }
    // The id key comes first in the payer layout and is its primary key.
    EXPECT_EQ(payerDef().keys().front().name, "KeyAutoInc");
    EXPECT_TRUE(payerDef().keys().front().primary);
}

TEST(RecordFiles, SecondHandlesAndPriorYearFilesShareTheLayout)
{
    // An equal signature means that either definition describes the same stored layout, so a
    // second handle or an earlier year's file differs in its names and not in its data.
    EXPECT_EQ(payerDef().layoutSignature(), payer2Def().layoutSignature());
    EXPECT_EQ(payerDef().layoutSignature(), payer2015Def().layoutSignature());
    EXPECT_EQ(recipientDef().layoutSignature(), recipient2Def().layoutSignature());
    EXPECT_EQ(recipientDef().layoutSignature(), recipient2015Def().layoutSignature());
    // A field can also be found by its prefixed name, and the 2015 payer file has a prefix of its
    // own.
    EXPECT_GE(payer2015Def().fieldIndex("P150:NR_ACCTNUMBER"), 0);
    // The second handles share the layout but carry no defaults, and the payer one no checks
    // either, so a record made through payer2Def starts without the payer's values.
    EXPECT_TRUE(payer2Def().defaults().empty());
    EXPECT_TRUE(payer2Def().checks().empty());
    EXPECT_TRUE(recipient2Def().defaults().empty());
}

// Gives each test the record a user would start from: a new file is opened, a record is primed,
// and its values are compared.
class PrimedRecords : public ::testing::Test {
protected:
    testing::TempDir dir;
    records::Owner owner;

    // Returns a copy of a freshly primed record and leaves nothing inserted. It uses EXPECT
    // because ASSERT macros do not compile in a function that returns a value.
    records::Record primed(const FileDef& def, const char* name)
    {
        records::RecordFile file(owner, def);
        file.setPath(dir / name);
        EXPECT_TRUE(file.open());
        EXPECT_TRUE(file.prime());
        // Copied while the insert is still pending. The copy outlives the file, which is local to
        // this function, and goes on referring to the definition.
        records::Record copy = file.record();
        file.abandonInsert();
        return copy;
    }
};

TEST_F(PrimedRecords, PayerDefaults)
{
    for (const FileDef* def : {&payerDef(), &payer2015Def()}) {
        // The 2015 definition must give the same defaults as the current one, so one list of
        // expectations serves both. Each has its own file in the directory.
        const auto r = primed(*def, def == &payerDef() ? "NR4P160.TPS" : "NR4P150.TPS");
        EXPECT_EQ(r.text(store::pyr("DATAORGAMCXL")), "1");
        EXPECT_EQ(r.text(store::pyr("SLIPPROV")), "BC");
        EXPECT_EQ(r.text(store::pyr("SLIPCOUNTRY_CODE")), "CAN");
        // The default year is 2016 for both definitions, the 2015 one included.
        EXPECT_EQ(r.text(store::pyr("YEAR")), "2016");
        EXPECT_EQ(r.text(store::pyr("INCCODE01")), "00");
        EXPECT_EQ(r.text(store::pyr("INCCODE02")), "00");
        EXPECT_EQ(r.text(store::pyr("CURRENCYCODE01")), "CAD");
        EXPECT_EQ(r.text(store::pyr("CURRENCYCODE02")), "CAD");
        EXPECT_EQ(r.text(store::pyr("REMITTERTYPE")), "1");
        EXPECT_EQ(r.text(store::pyr("T1013_CONSENT")), "2");
        EXPECT_EQ(r.text(store::pyr("FILINGMETHOD")), "1");
        EXPECT_EQ(r.text(store::pyr("SUMMARYTYPE")), "0");
        for (const char* flag : {"CONTACTDEFAULT", "CERTIFYDATE", "CERTIFYDEFAULT"})
            EXPECT_EQ(r.number(flag), 1) << flag;
        for (const char* zero : {"NUMBERONFILE", "NUMBERSLIPSNR", "ISESTATEORTRUST", "GROSSNR601_602", "TAXNR601_602",
                                 "CONTACTPHONE", "LANGUAGEISFRENCH"})
            EXPECT_EQ(r.number(zero), 0) << zero;
        EXPECT_EQ(r.number(store::pyr("PDL_SLIPPROV")), 183);
        EXPECT_EQ(r.number(store::pyr("PDL_SLIPCOUNTRY")), 4);
        EXPECT_EQ(r.number(store::pyr("PDL_CURRENCY01")), 155);
        EXPECT_EQ(r.number(store::pyr("PDL_CURRENCY02")), 155);
        EXPECT_EQ(r.number(store::pyr("PDL_INCCODE01")), 429);
        EXPECT_EQ(r.number(store::pyr("PDL_INCCODE02")), 429);
        // The name has no default, and validate() refuses a payer as long as it is blank.
        EXPECT_EQ(r.text(store::pyr("SLIPNAME_01")), "");
        // Priming already assigns the record its number, before any insert.
        EXPECT_GT(r.number(r.def().rowIdField()), 0);
    }
}

TEST_F(PrimedRecords, RecipientDefaults)
{
    const auto r = primed(recipientDef(), "NR4C160.TPS");
    EXPECT_EQ(r.text(store::emp("PROV")), "BC");
    EXPECT_EQ(r.text(store::emp("COUNTRY_CODE")), "CAN");
    // The country for tax starts as USA although the address country starts as CAN; the two
    // defaults are independent.
    EXPECT_EQ(r.text(store::emp("TAXCOUNTRYCODE")), "USA");
    EXPECT_EQ(r.number(store::emp("PDL_TAXCOUNTRY")), 1);
    EXPECT_EQ(r.number(store::emp("PDL_PROV")), 183);
    EXPECT_EQ(r.number(store::emp("PDL_COUNTRY")), 4);
    EXPECT_EQ(r.text(store::emp("RCPTTYPE")), "1");
    EXPECT_EQ(r.number(store::emp("PRINT_NR")), 0);
    for (const char* amount : {"BOX16_GROSS", "BOX17_WITHHELD", "BOX26_GROSS", "BOX27_WITHHELD"})
        EXPECT_EQ(r.number(amount), 0) << amount;
}

TEST_F(PrimedRecords, TransmitterDefaults)
{
    const auto r = primed(transmitterDef(), "Transmtr.TPS");
    EXPECT_EQ(r.text(store::tra("PROV")), "QC");
    EXPECT_EQ(r.text(store::tra("TECHSEX")), "M");
    EXPECT_EQ(r.text(store::tra("LANGUAGEISFRENCH")), "0");
    EXPECT_EQ(r.text(store::tra("FEDDATATYPE")), "1");
    EXPECT_EQ(r.text(store::tra("FEDTRANSMITTERTYPE")), "1");
    EXPECT_EQ(r.text(store::tra("QUERELEVESOURCE")), "1");
    EXPECT_EQ(r.number(store::tra("PDL_PROV")), 183);
    EXPECT_EQ(r.number(store::tra("PDL_COUNTRY")), 1);
    const auto& def = transmitterDef();
    // A group is given by the indexes of its first and last field, both included, hence the + 1 in
    // the count below. The loop reads the fields by index and not by name.
    const auto& serials = def.groups()[static_cast<std::size_t>(def.groupIndex("SERIALNUMBERS"))];
    EXPECT_EQ(serials.last - serials.first + 1, 12);
    for (int f = serials.first; f <= serials.last; ++f)
        EXPECT_EQ(r.number(f), 0);
    for (const char* zero : {"TECHPHONE", "TECHEXTENSION", "TECHFAX", "ACCTGPHONE", "ACCTGEXTENSION", "FEDMMNUMBER",
                             "QUENPNUMBER", "QUEIDENTIFIER"})
        EXPECT_EQ(r.number(zero), 0) << zero;
}

// Each case starts from a valid record and changes a single field, so the message can be traced to
// that field.
TEST(FieldChecks, RefuseWhatIsNotInTheListOrRange)
{
    // A null text selects setNumber, so an empty text remains usable as a value to be checked.
    // When message is 0, the last two members are not compared.
    struct Case {
        const FileDef& def;
        const char* field;
        const char* text;  // nullptr: a number
        long number;
        int message;  // 0: passes
        const char* fieldText;
        const char* detail;
    };
    // Message 17 stands for a value outside its list, 18 for one outside its range, and 109 for a
    // blank name. The list check minds the case, so "m" is refused, and it refuses an empty value
    // too. Range limits are included: 99 passes and 100 does not. A name counts as blank when it
    // holds nothing but spaces, so " x" passes.
    const Case cases[] = {
        {payerDef(), "REMITTERTYPE", "1", 0, 0, "", ""},
        {payerDef(), "REMITTERTYPE", "2", 0, 0, "", ""},
        {payerDef(), "REMITTERTYPE", "3", 0, 17, "1=Payer, 2=Disbursing agent", "'Payer','Disbursing agent'"},
        {payerDef(), "REMITTERTYPE", "", 0, 17, "1=Payer, 2=Disbursing agent", "'Payer','Disbursing agent'"},
        {payer2015Def(), "REMITTERTYPE", "[", 0, 17, "1=Payer, 2=Disbursing agent", "'Payer','Disbursing agent'"},
        {transmitterDef(), "TECHSEX", "F", 0, 0, "", ""},
        {transmitterDef(), "TECHSEX", "m", 0, 17, "TRA:TechSex", "'Male','Female'"},
        {usersDef(), "TAXOFFICE", nullptr, 0, 0, "", ""},
        {usersDef(), "TAXOFFICE", nullptr, 99, 0, "", ""},
        {usersDef(), "TAXOFFICE", nullptr, 100, 18, "USR:TaxOffice", "0 .. 99"},
        // The name a record is known by.
        {usersDef(), "USERNAME", "  ", 0, 109, "USR:USERNAME", ""},
        {payerDef(), "SLIPNAME_01", "", 0, 109, "PYR:SLIPNAME_01", ""},
        {transmitterDef(), "NAME01", " ", 0, 109, "TRA:NAME01", ""},
        {transmitterDef(), "NAME01", " x", 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        // The record belongs to no file; the defaults and checks come from the definition alone.
        records::Record r(c.def);
        r.applyDefaults();
        // The name is filled in first, or its own check would fail in the cases about other
        // fields. The value under test is set afterwards, so a case about the name itself still
        // replaces "Named".
        for (const char* name : {"USERNAME", "SLIPNAME_01", "NAME01"}) {
            if (c.def.fieldIndex(name) >= 0) {
                ASSERT_TRUE(r.setText(name, "Named"));
            }
        }
        if (c.text)
            ASSERT_TRUE(r.setText(c.field, c.text));
        else
            ASSERT_TRUE(r.setNumber(c.field, c.number));
        const auto result = r.validate();
        EXPECT_EQ(result.ok(), c.message == 0) << c.field << " " << (c.text ? c.text : std::to_string(c.number));
        // A record that passes has no message, field or detail to compare.
        if (c.message) {
            EXPECT_EQ(result.message(), c.message);
            EXPECT_EQ(result.value("Field"), c.fieldText);
            EXPECT_EQ(result.value("Message"), c.detail);
        }
    }
    // This record is blank, without even defaults, and the checks of payerDef would refuse it for
    // its empty name.
    EXPECT_TRUE(records::Record(payer2Def()).validate()) << "the second handle has no checks of its own";
}

}  // namespace
}  // namespace nr4::store

namespace nr4::store {
namespace {

// A transmitter file of an office, laid out before the filing account was
// declared, opens with its record whole and the new fields blank; its layout
// is then the program's.
TEST(TransmitterFile, AFileOfTheEarlierLayoutGainsTheFilingAccountFields)
{
    // The earlier layout is derived from the present one by leaving off its last fields, so it
    // need not be written out a second time.
    const auto& def = transmitterDef();
    // The count must match the 3 taken off the field list below. If more fields are added to the
    // layout, both numbers change together.
    ASSERT_EQ(def.addedFieldCount(), 3);
    std::vector<records::KeyDeclaration> keys;
    for (const auto& k : def.keys()) {
        // The keys are carried over with their flags, but their components are given by name,
        // because a declaration names its fields where a finished key holds indexes.
        records::KeyDeclaration key{k.name, {}, k.unique, k.primary, k.autoNumber};
        for (int c : k.components)
            key.components.push_back(def.field(c).name);
        keys.push_back(key);
    }
    records::FileDeclaration earlier;
    earlier.label = "Transmitter";
    earlier.prefix = "TRA";
    // The added fields stand at the end, so dropping the last three leaves the earlier ones in
    // their old places.
    earlier.fields = std::span(transmitterFields).first(std::size(transmitterFields) - 3);
    earlier.keys = keys;
    // The size of the layout without the three fields; it is declared separately and has to fit
    // the shortened list.
    earlier.recordSize = 380;
    const FileDef earlierDef(earlier);
    // The file is accepted as an older one by this signature. If it did not match, the open below
    // would be trying a foreign layout and not the upgrade.
    ASSERT_EQ(earlierDef.layoutSignature(), def.earlierSignature());

    testing::TempDir dir;
    const auto path = dir.path() / "TRANSMIT";
    {
        // The block ends the old handle and its owner, so the file is closed before it is opened
        // with the new definition.
        records::Owner owner;
        records::RecordFile old(owner, earlierDef);
        old.setPath(path);
        ASSERT_TRUE(old.open());
        ASSERT_TRUE(old.prime());
        // One text and one number are stored, to show after the upgrade that values of both kinds
        // are still in the right fields.
        ASSERT_TRUE(old.record().setText("NAME01", "North Shore Bookkeeping"));
        ASSERT_TRUE(old.record().setNumber("FEDMMNUMBER", 123456));
        ASSERT_TRUE(old.insert());
    }
    // The first round opens the file in its earlier layout, and the second finds it already
    // converted. Each round has its own owner and handle, so what the second one reads comes from
    // the disk.
    for (int round = 0; round < 2; ++round) {
        records::Owner owner;
        records::RecordFile file(owner, def);
        file.setPath(path);
        // The result is kept so that its error text can be shown if the open fails.
        const auto opened = file.open();
        ASSERT_TRUE(opened) << opened.value("ErrorText");
        ASSERT_TRUE(file.set(def.keyIndex("KeyAutoInc")));
        ASSERT_TRUE(file.next());
        EXPECT_EQ(file.record().text(tra("NAME01")), "North Shore Bookkeeping");
        EXPECT_EQ(file.record().number(tra("FEDMMNUMBER")), 123456);
        // Ends the reading before the record is changed. The buffer keeps the record, which the
        // checks and the change below rely on.
        file.pause();
        if (round == 0) {
            // The added fields read as blank in a record stored before they existed.
            EXPECT_EQ(file.record().text(tra("LOGINKIND")), "");
            EXPECT_EQ(file.record().text(tra("REPID")), "");
            ASSERT_TRUE(file.record().setText(tra("LOGINKIND"), "bn9"));
            ASSERT_TRUE(file.record().setText(tra("LOGINACCOUNT"), "123456789"));
            ASSERT_TRUE(file.change());
        } else {
            // The value written in the first round is still there, so the new field was really
            // stored and the second open did not convert the file again and blank it.
            EXPECT_EQ(file.record().text(tra("LOGINACCOUNT")), "123456789");
        }
    }
}

}  // namespace
}  // namespace nr4::store
