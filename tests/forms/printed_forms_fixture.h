/*
 * Gives the printing tests an output that records in memory and a fixture that writes real records
 * for them to print. A test inserts a payer first, because the row number it returns ties
 * recipients, queue rows and summary tags to that payer. The recording output keeps the pages of
 * each print job and each previewed document, so a test can compare them once the job is over.
 */
#pragma once

#include "selection/selection_fixture.h"
#include "selection/jobs.h"
#include "platform/pages/output.h"
#include "platform/settings/ini_file.h"
#include "store/payer_file.h"

#include <map>
#include <variant>

namespace nr4::forms::testing {

// Output that keeps what was printed and answers the preview from a script.
class RecordingOutput : public pages::Output {
public:
    struct Printed {
        pages::PrintTarget target;
        std::vector<pages::Page> pages;
    };
    std::vector<Printed> printed;
    std::vector<pages::Document> previewed;
    std::vector<pages::PreviewEnd> previewAnswers;  // front first; Printed when empty
    // Doubles as the error text of the sinks. While it is set no page is kept, so a refused job
    // still shows in printed, but as an entry without pages.
    std::string refuseWith;  // a printer that refuses the job
    // Notes what went out whole, as the desktop's output does: a printed preview
    // as its whole document on the target's printer.
    bool noting = false;

    // The entry is added as soon as a printer is asked for, before any page arrives, so printed
    // counts the jobs started and not the jobs finished.
    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        printed.push_back({target, {}});
        // The sink gets an index and not a reference, since a later job may make the vector move
        // its elements.
        return std::make_unique<Sink>(*this, printed.size() - 1);
    }
    pages::PreviewEnd preview(pages::Document&& document, const pages::PrintTarget& target, const std::string&) override
    {
        // Counted before the document is moved away; the delivery note below needs the number.
        const int pages = static_cast<int>(document.pages.size());
        previewed.push_back(std::move(document));
        auto a = pages::PreviewEnd::Printed;
        if (!previewAnswers.empty()) {
            a = previewAnswers.front();
            previewAnswers.erase(previewAnswers.begin());
        }
        // A preview that ended in any other way delivered nothing, so it is not noted.
        if (noting && a == pages::PreviewEnd::Printed)
            noteDelivery({target.documentName, target.deviceName, {}, pages});
        return a;
    }

private:
    class Sink : public pages::PageSink {
    public:
        Sink(RecordingOutput& out, std::size_t index)
            : m_out(out)
            , m_index(index)
        {
        }
        bool accept(pages::Page&& page) override
        {
            if (!m_out.refuseWith.empty())
                return false;
            m_out.printed[m_index].pages.push_back(std::move(page));
            return true;
        }
        bool finish() override
        {
            // Noted only at the end and only with pages, so a job refused from its first page
            // leaves no note.
            const auto& p = m_out.printed[m_index];
            if (m_out.noting && !p.pages.empty())
                m_out.noteDelivery({p.target.documentName, p.target.deviceName, {}, static_cast<int>(p.pages.size())});
            return true;
        }
        std::string error() const override { return m_out.refuseWith; }

    private:
        RecordingOutput& m_out;
        std::size_t m_index;
    };
};

using Value = std::variant<std::string, std::int64_t>;
using Fields = std::map<std::string, Value>;

class PrintedFormsFixture : public selection::testing::SelectionFixture {
protected:
    // Stores one record and returns its row number, or 0 for a file whose definition has no row
    // number field. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    std::int64_t insert(store::FileId id, const Fields& fields)
    {
        store::FileSet set(globals.fileNamesSource());
        EXPECT_TRUE(set.open(id));
        auto& f = set.file(id);
        EXPECT_TRUE(f.prime());
        // The type held by the variant picks the setter, so a numeric field must be given as an
        // integer and not as digits in a string.
        for (const auto& [name, value] : fields) {
            if (const auto* s = std::get_if<std::string>(&value))
                EXPECT_TRUE(f.record().setText(name, *s)) << name;
            else
                EXPECT_TRUE(f.record().setNumber(name, std::get<std::int64_t>(value))) << name;
        }
        EXPECT_TRUE(f.insert());
        return f.record().def().rowIdField() >= 0 ? f.record().number(f.record().def().rowIdField()) : 0;
    }

    std::int64_t payer(Fields fields)
    {
        // emplace leaves an existing key alone, so these are defaults that a test can override.
        fields.emplace("YEAR", std::string("2016"));
        fields.emplace("DATAORGAMCXL", std::string("1"));
        return insert(store::FileId::Payer, fields);
    }

    std::int64_t recipient(std::int64_t payerId, Fields fields)
    {
        // Assigned, not emplaced: the payer argument wins over whatever the fields hold.
        fields["PAYERAUTOINC"] = payerId;
        // A default of 1; a test passes 0 to get a recipient without a slip to print.
        fields.emplace("PRINT_NR", std::int64_t{1});
        return insert(store::FileId::Recipient, fields);
    }

    void queue(std::int64_t payerId, std::int64_t recipientId, const std::string& name, std::int64_t user = 1)
    {
        insert(store::FileId::PrintOne,
               {{"USER", user},
                {"TAGNUMBER", std::int64_t{selection::job::slips}},
                {"PAYERAUTOINC", payerId},
                {"NAME", name},
                {"RCPTAUTOINC", recipientId}});
    }

    void tagForSummary(std::int64_t payerId, const std::string& sumName, std::int64_t user = 1)
    {
        // The payer's number goes into both PTR and PAYERAUTOINC, so the two agree for a tagged
        // payer.
        insert(store::FileId::TagFile,
               {{"USR", user},
                {"TBL", std::int64_t{selection::job::summary}},
                {"PTR", payerId},
                {"VAL", std::string("X")},
                {"PAYERAUTOINC", payerId},
                {"SUMNAME", sumName}});
    }

    std::filesystem::path kestrin() const { return dir.path() / "Kestrin.ini"; }
    void setIni(const std::string& section, const std::string& key, const std::string& value)
    {
        settings::IniFile ini(kestrin());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(ini.write(section, key, value), settings::IniStatus::Ok);
    }
};

}  // namespace nr4::forms::testing
