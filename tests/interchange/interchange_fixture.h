/*
 * Gives the interchange tests a temporary start-up directory with record files, and helpers to add
 * a payer and read back what was stored. The file set that adds payers is kept for the whole test,
 * while each reading helper opens a set of its own and so sees what is on file. All sets take
 * their paths from the same names, and the tests build theirs from them too.
 */
#pragma once

#include "platform/records/record_file.h"
#include "store/file_set.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nr4::interchange::testing {

// A start-up directory with the built lookup files, holding the payer and
// recipient files too.
class InterchangeFixture : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the file set goes first, while the names it reads
    // and the directory it works in still exist.
    nr4::testing::TempDir startup;
    store::FileNames names;
    std::unique_ptr<store::FileSet> files;

    // Done here and not in SetUp, so that a derived fixture can override SetUp without calling
    // this one.
    InterchangeFixture()
    {
        nr4::testing::copyLookupFiles(startup.path());
        names.programDir = startup.path();
        names.fileParent = store::payerFilePath(startup.path().string());
        names.fileChild = store::recipientFilePath(startup.path().string());
        files = std::make_unique<store::FileSet>([this] { return names; });
    }

    // Checks with EXPECT because a function that returns a value cannot use ASSERT. The file is
    // closed again before the id is returned.
    std::int64_t addPayer(const std::string& name, const std::string& account = "NRX123456")
    {
        EXPECT_TRUE(files->open(store::FileId::Payer));
        auto& payers = files->file(store::FileId::Payer);
        payers.record().clear();
        payers.record().applyDefaults();
        payers.record().setText(store::pyr("SLIPNAME_01"), name);
        payers.record().setText(store::pyr("NR_ACCTNUMBER"), account);
        EXPECT_TRUE(payers.insert());
        const auto id = payers.record().number(store::pyr("AUTOINC"));
        files->close(store::FileId::Payer);
        return id;
    }

    // Every recipient of the payer in id order, field name to value as text.
    std::vector<std::map<std::string, std::string>> recipientsOf(std::int64_t payerId)
    {
        std::vector<std::map<std::string, std::string>> out;
        store::FileSet reader([this] { return names; });
        EXPECT_TRUE(reader.open(store::FileId::Recipient));
        auto& r = reader.file(store::FileId::Recipient);
        r.record().clear();
        // The payer id must be in the buffer before set, which positions by it. A failed set skips
        // the loop, and the first next that fails ends it.
        r.record().setNumber(store::emp("PAYERAUTOINC"), payerId);
        auto res = r.set(r.def().keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
        while (res && (res = r.next())) {
            std::map<std::string, std::string> values;
            for (int f = 0; f < r.def().fieldCount(); ++f) {
                const auto& def = r.def().field(f);
                // Numbers appear as stored, without a decimal point: an amount of 100 reads
                // "10000".
                values[std::string(def.name)] = def.type == records::FieldType::Text
                    ? std::string(r.record().text(f))
                    : std::to_string(r.record().number(f));
            }
            out.push_back(std::move(values));
        }
        r.pause();
        return out;
    }

    // These are the counters kept in the payer's own record, not a count of recipients, so a test
    // can compare them with recipientsOf.
    std::pair<std::int64_t, std::int64_t> countsOf(std::int64_t payerId)
    {
        store::FileSet reader([this] { return names; });
        EXPECT_TRUE(reader.open(store::FileId::Payer));
        auto& p = reader.file(store::FileId::Payer);
        p.record().clear();
        p.record().setNumber(store::pyr("AUTOINC"), payerId);
        EXPECT_TRUE(p.fetch("KeyAutoInc"));
        return {p.record().number(store::pyr("NUMBERONFILE")), p.record().number(store::pyr("NUMBERSLIPSNR"))};
    }
};

}  // namespace nr4::interchange::testing
