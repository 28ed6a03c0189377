#pragma once

#include "shell/messages.h"
#include "store/file_names.h"
#include "store/tax_year.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace nr4::shell {

// The process-wide values (G:...). Every window, whatever thread it runs on,
// sees the same values; a reader always gets a whole copy, never half of a change.
struct GlobalValues {
    store::TaxYear currentTaxYear = store::TaxYear::current();
    std::string dataPath;  // always ends with the separator
    std::filesystem::path programDir;  // the start-up directory
    std::string fileParent;  // dataPath + "NR4P160.TPS"
    std::string fileChild;  // dataPath + "NR4C160.TPS"
    Language language = Language::English;
    bool ravikBrand = false;
    bool previewForms = true;
    bool previewReports = true;
    bool greenBar = true;
    std::string defaultProv = "BC";
    std::int64_t defaultProvPDL = 183;
    std::string defaultCountry = "CAN";
    std::int64_t defaultCountryPDL = 4;
    std::int64_t user = 0;  // current operator, 0 for none
    std::int64_t currentPayer = 0;  // current payer, 0 for none
    std::string currentPayerName;
    std::int64_t recipientToShow = 0;  // the recipient the next recipient list opens on, 0 for the first
    int runMode = 0;
    // Where the tax authority's schema packages are kept ("Global"/"SchemaFolderNR4");
    // empty: the XML returns written are not checked against them.
    std::string schemaFolder;
    std::string priorDataPath;  // G:PriorDataPath: last year's data directory, with its separator
    std::string helpFile = "NR4Help08.chm";
    std::string lookupName = "English.TPS";

    int previousTaxYear() const { return currentTaxYear.previousNumber(); }
    store::FileNames fileNames() const;
};

class Globals {
public:
    GlobalValues get() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

    // Changes values under the lock, then tells the listeners.
    void update(const std::function<void(GlobalValues&)>& change);

    // Called (on the thread that made the change) after every update.
    void listen(std::function<void(const GlobalValues&)> listener);

    // The record file names of the moment, for a window's FileSet.
    std::function<store::FileNames()> fileNamesSource() const
    {
        return [this] { return get().fileNames(); };
    }

private:
    mutable std::mutex m_mutex;
    GlobalValues m_values;
    std::vector<std::function<void(const GlobalValues&)>> m_listeners;
};

}  // namespace nr4::shell
