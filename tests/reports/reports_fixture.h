#pragma once

#include "forms/printed_forms_fixture.h"
#include "platform/ui/scripted_ui.h"
#include "reports/menu_reports.h"
#include "support/lookup_files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nr4::reports::testing {

using forms::testing::Fields;

// Payers, recipients and tags of the test's own, the three reports run with a
// scripted Ui into a recording output, and readers of the pages they made.
class ReportsFixture : public forms::testing::PrintedFormsFixture {
protected:
    ui::ScriptedUi ui;
    forms::testing::RecordingOutput output;
    ListReportRequest request;

    ReportsFixture()
    {
        nr4::testing::copyLookupFiles(dir.path());
        request.user = 1;
        request.date = 20170305;
        request.time = 14 * 3600 + 5 * 60 + 9;
        request.preview = false;
    }

    void tag(int job, std::int64_t payerId, const std::string& sumName, std::int64_t user = 1)
    {
        insert(store::FileId::TagFile,
               {{"USR", user},
                {"TBL", std::int64_t{job}},
                {"PTR", payerId},
                {"VAL", std::string("X")},
                {"PAYERAUTOINC", payerId},
                {"SUMNAME", sumName}});
    }

    // A payer tagged for the job under its name.
    std::int64_t taggedPayer(int job, const std::string& name, Fields fields = {})
    {
        fields.emplace("SLIPNAME_01", name);
        const auto id = payer(fields);
        tag(job, id, name);
        return id;
    }

    shell::PrintRunResult run(MenuReport report, long tagged = 1)
    {
        return runMenuReport(
            report, request, [tagged] { return tagged; }, globals.fileNamesSource(), ui, output);
    }

    // The pages printed by the last run, or previewed when that is where they went.
    std::vector<pages::Page> pages() const
    {
        if (request.preview)
            return output.previewed.empty() ? std::vector<pages::Page>{} : output.previewed.back().pages;
        return output.printed.empty() ? std::vector<pages::Page>{} : output.printed.back().pages;
    }

    static std::vector<std::string> texts(const pages::Page& page, const std::string& name)
    {
        std::vector<std::string> out;
        for (const auto* t : page.texts(name))
            out.push_back(t->text);
        return out;
    }
    static std::string text(const pages::Page& page, const std::string& name)
    {
        const auto* t = page.text(name);
        return t ? t->text : std::string("<none>");
    }
    // The texts of that control on every page, in order.
    std::vector<std::string> column(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const auto& page : pages())
            for (auto& t : texts(page, name))
                out.push_back(t);
        return out;
    }
    // Whether a green bar lies under the text item.
    static bool shaded(const pages::Page& page, const pages::TextItem& item)
    {
        return std::any_of(page.items.begin(), page.items.end(), [&](const pages::Item& i) {
            const auto* box = std::get_if<pages::BoxItem>(&i);
            return box && box->rgb == greenBarColour && box->y <= item.y && item.y < box->y + box->height;
        });
    }
    // For every text of that control on every page: lying on the bar.
    std::vector<bool> shading(const std::string& name) const
    {
        std::vector<bool> out;
        for (const auto& page : pages())
            for (const auto* t : page.texts(name))
                out.push_back(shaded(page, *t));
        return out;
    }
};

}  // namespace nr4::reports::testing
