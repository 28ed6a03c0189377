/*
 * Says where each record file lies, and which field layout it has for a given tax year. keyedFiles
 * is the fixed list of files, and keyedFile finds an entry in it. pathOf and layoutOf both work
 * from a FileId and the same FileNames, the first giving the path and the second the layout. The
 * layout follows the year in FileNames, not the path, so that year must be the one whose files the
 * paths name.
 */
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

#include <stdexcept>

namespace nr4::store {

// The list is built on the first call and kept until the program ends, so references handed out by
// keyedFile stay valid.
const std::vector<KeyedFileInfo>& keyedFiles()
{
    static const std::vector<KeyedFileInfo> files{
        {FileId::Payer, payerDef, Place::DataDirectory, true},
        {FileId::Recipient, recipientDef, Place::DataDirectory, true},
        {FileId::Users, usersDef, Place::StartupDirectory, true},
        {FileId::Lookup, lookupDef, Place::StartupDirectory, false},
        {FileId::Transmitter, transmitterDef, Place::StartupDirectory, true},
        {FileId::TagSet, tagSetDef, Place::StartupDirectory, true},
        {FileId::TagFile, tagFileDef, Place::StartupDirectory, true},
        {FileId::TagFilePos, tagFilePosDef, Place::StartupDirectory, true},
        {FileId::PrintOne, printOneDef, Place::StartupDirectory, true},
        {FileId::Payer2, payer2Def, Place::DataDirectory, true},
        {FileId::Recipient2, recipient2Def, Place::DataDirectory, true},
        {FileId::Payer2015, payer2015Def, Place::PreviousYearDirectory, false},
        {FileId::Recipient2015, recipient2015Def, Place::PreviousYearDirectory, false},
    };
    return files;
}

const KeyedFileInfo& keyedFile(FileId id)
{
    for (const auto& f : keyedFiles())
        if (f.id == id)
            return f;
    // Reached only when an id has no entry in the list, so a new FileId needs a row there as well
    // as a case in pathOf.
    throw std::logic_error("unknown record file");
}

std::string withTrailingSeparator(std::string path)
{
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    // Either separator counts as an ending, so on Windows "C:/data/" is left as it is, while
    // "/data" elsewhere becomes "/data/". An empty path also receives one.
    if (path.empty() || (path.back() != separator && path.back() != '/'))
        path += separator;
    return path;
}

// The current year is asked for at each call, so the result follows a change of year.
std::string payerFilePath(const std::string& dataPath) { return payerFilePath(dataPath, TaxYear::current()); }
std::string recipientFilePath(const std::string& dataPath) { return recipientFilePath(dataPath, TaxYear::current()); }
std::string payerFilePath(const std::string& dataPath, TaxYear year)
{
    return withTrailingSeparator(dataPath) + year.description().payerFileName;
}
std::string recipientFilePath(const std::string& dataPath, TaxYear year)
{
    return withTrailingSeparator(dataPath) + year.description().recipientFileName;
}

std::filesystem::path pathOf(FileId id, const FileNames& names)
{
    auto shared = [&](std::string_view name) { return names.programDir / std::filesystem::path(std::string(name)); };
    switch (id) {
    case FileId::Payer: return names.fileParent;
    // The second handle opens the same file as the first unless a copy target is set.
    case FileId::Payer2: return names.copyToParent.empty() ? names.fileParent : names.copyToParent;
    case FileId::Recipient: return names.fileChild;
    case FileId::Recipient2: return names.copyToChild.empty() ? names.fileChild : names.copyToChild;
    // The directory and name are joined as plain text, so previousYearDir must already end in a
    // separator.
    case FileId::Payer2015: return names.previousYearDir + names.previousPayerName;
    case FileId::Recipient2015: return names.previousYearDir + names.previousRecipientName;
    case FileId::Users: return shared(usersFileName);
    case FileId::Lookup: return shared(names.lookupName);
    case FileId::Transmitter: return shared(transmitterFileName);
    case FileId::TagSet: return shared(tagSetFileName);
    case FileId::TagFile: return shared(tagFileFileName);
    case FileId::TagFilePos: return shared(tagFilePosFileName);
    case FileId::PrintOne: return shared(printOneFileName);
    }
    throw std::logic_error("unknown record file");
}

const TaxYearDescription& yearOfFiles(const FileNames& names)
{
    // Zero stands for no year given. A year without a description falls through to the current
    // year too, so the caller gets a description either way.
    if (names.year != 0)
        if (const auto year = TaxYear::described(names.year))
            return year->description();
    return TaxYear::current().description();
}

const records::FileDef& layoutOf(FileId id, const FileNames& names)
{
    const TaxYearDescription* year = nullptr;
    Handle handle = Handle::First;
    switch (id) {
    case FileId::Payer:
    case FileId::Recipient: year = &yearOfFiles(names); break;
    case FileId::Payer2:
    case FileId::Recipient2:
        year = &yearOfFiles(names);
        handle = Handle::Second;
        break;
    case FileId::Payer2015:
    case FileId::Recipient2015:
        // 2015, which no description holds, has the earliest layout.
        if (const auto previous = TaxYear::described(names.previousYear))
            year = &previous->description();
        handle = Handle::Previous;
        break;
    default: break;
    }
    // No year is set for files that do not vary by year, nor for a previous year without a
    // description, such as 2015. Both take the fixed layout of their row in keyedFiles.
    if (!year)
        return keyedFile(id).def();
    // Only the payer and recipient ids get this far, so whatever is not one of the three payer ids
    // is a recipient file. A new yearly file would need its own test here.
    const bool payers = id == FileId::Payer || id == FileId::Payer2 || id == FileId::Payer2015;
    return payers ? payerLayout(handle, *year) : recipientLayout(handle, *year);
}

}  // namespace nr4::store
