#pragma once

#include "platform/records/file_def.h"
#include "store/tax_year.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::store {

enum class FileId {
    Payer,
    Recipient,
    Users,
    Lookup,
    Transmitter,
    TagSet,
    TagFile,
    TagFilePos,
    PrintOne,
    Payer2,
    Recipient2,
    Payer2015,
    Recipient2015,
};

enum class Place { DataDirectory, StartupDirectory, PreviousYearDirectory };

struct KeyedFileInfo {
    FileId id;
    const records::FileDef& (*def)();
    Place place;
    bool createdWhenMissing;
};

const std::vector<KeyedFileInfo>& keyedFiles();
const KeyedFileInfo& keyedFile(FileId id);

// Fixed names of the program. The payer and recipient files of a tax year are
// named by its description; these two are those of 2016 (its description holds
// them too), the previous two those of 2015, which no description holds.
inline constexpr std::string_view payerFileName = "NR4P160.TPS";
inline constexpr std::string_view recipientFileName = "NR4C160.TPS";
inline constexpr std::string_view previousPayerFileName = "NR4P150.TPS";
inline constexpr std::string_view previousRecipientFileName = "NR4C150.TPS";
inline constexpr std::string_view usersFileName = "USERS";
inline constexpr std::string_view transmitterFileName = "Transmtr.TPS";
inline constexpr std::string_view tagSetFileName = "TAGSET_";
inline constexpr std::string_view tagFileFileName = "TAGFILE_";
inline constexpr std::string_view tagFilePosFileName = "TAGFILEP";
inline constexpr std::string_view printOneFileName = "PrintOne30";
inline constexpr std::string_view englishLookupFileName = "English.TPS";
inline constexpr std::string_view frenchLookupFileName = "French.TPS";
inline constexpr std::string_view slipWorkFileName = "RCSlipNR4";
inline constexpr std::string_view summaryWorkFileName = "RCSumsNR4";
inline constexpr std::string_view returnWorkFileName = "NR4RCTTAX.001";
// Held by the run that writes the work files and the XML, so that two runs
// in one start-up directory never write the same files at once.
inline constexpr std::string_view returnLockFileName = "NR4RCTTAX.LCK";

// The names of the moment, read each time a file is opened: changing them
// affects only later opens.
struct FileNames {
    // The year of fileParent and fileChild, whose layouts they hold: 0 for the working year.
    int year = 0;
    // The year of the previous year's files: 0 for 2015, of the earliest layout.
    int previousYear = 0;
    std::filesystem::path programDir;  // G:ProgramDir: the shared files live here
    std::string fileParent;  // G:FileParent: data directory + "NR4P160.TPS"
    std::string fileChild;  // G:FileChild
    std::string previousYearDir;  // the previous year's data directory, with its separator
    // The previous year's file names in it: those of 2015 unless an import names a described year's.
    std::string previousPayerName = std::string(previousPayerFileName);
    std::string previousRecipientName = std::string(previousRecipientFileName);
    // A copy of payer data names its target files itself, so that the shared
    // names keep pointing at the current data directory; empty: the second
    // handles open fileParent and fileChild.
    std::string copyToParent;
    std::string copyToChild;
    std::string lookupName = std::string(englishLookupFileName);
};

// G:DataPath always ends with the platform's separator.
std::string withTrailingSeparator(std::string path);
// The payer and recipient files of a tax year in a data directory; without a
// year, of the working year.
std::string payerFilePath(const std::string& dataPath);
std::string recipientFilePath(const std::string& dataPath);
std::string payerFilePath(const std::string& dataPath, TaxYear year);
std::string recipientFilePath(const std::string& dataPath, TaxYear year);

// The year whose payer and recipient files the names open: the working year
// unless they name another described year.
const TaxYearDescription& taxYearOf(const FileNames& names);

// Where the file is opened now.
std::filesystem::path pathOf(FileId id, const FileNames& names);
// The layout it is opened with now: a payer or recipient file has its year's
// (a later year's files add fields), every other file its own.
const records::FileDef& layoutOf(FileId id, const FileNames& names);

}  // namespace nr4::store
