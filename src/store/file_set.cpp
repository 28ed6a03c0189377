/*
 * Keeps one handle per file and opens it by the path and layout that the names give at that
 * moment. A file's first open also opens the files on the many side of its cascading relations,
 * each through the same path, and ties the handles together. Opens are counted, so each needs its
 * close, which releases the many side first. A payer or recipient file without a single byte is
 * refused when its counterpart shows that records were there.
 */
#include "store/file_set.h"

#include "store/relations.h"
#include "store/payer_file.h"

namespace nr4::store {
namespace {

// Relations are declared between the files' own layouts; a year's layout
// of a file stands for it.
const records::FileDef& defOf(FileId id) { return keyedFile(id).def(); }

// Compares addresses, not contents: a layout is found only through the very object def() returns,
// so a year's layout may match nothing here.
std::optional<FileId> fileOf(const records::FileDef* def)
{
    for (const auto& f : keyedFiles())
        if (&f.def() == def)
            return f.id;
    return std::nullopt;
}

// Relations are declared on the files' own layouts, but the handles may carry a year's; both ends
// are replaced by what the handles really use, the rest is kept.
records::RelationDef asLaidOut(const records::RelationDef& r, const records::RecordFile& one,
                               const records::RecordFile& many)
{
    records::RelationDef laidOut = r;
    laidOut.one = &one.def();
    laidOut.many = &many.def();
    return laidOut;
}

bool acts(const records::RelationDef& r)
{
    return r.onDelete == records::RelationAction::Cascade || r.onUpdate == records::RelationAction::Cascade;
}

// A missing file does not count as empty, so the usual creation rule still applies to it.
bool emptyOnDisk(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

// Whether a record of the other file of the pair points into this one: the
// payers' counts of recipients, or recipients at all. A file that cannot be
// read tells nothing.
std::optional<std::string> referredTo(FileId id, const FileNames& names)
{
    const bool payers = id == FileId::Payer || id == FileId::Payer2;
    const FileId other = payers ? (id == FileId::Payer ? FileId::Recipient : FileId::Recipient2)
                                : (id == FileId::Recipient ? FileId::Payer : FileId::Payer2);
    const auto path = pathOf(other, names);
    // An empty counterpart holds no reference, so a pair of files that are both empty can still be
    // set up.
    if (emptyOnDisk(records::pathOnDisk(path)))
        return std::nullopt;
    // A separate owner and handle keep this look apart from the set's own handles, their open
    // counts and their positions.
    records::Owner owner;
    records::RecordFile file(owner, layoutOf(other, names));
    file.setPath(path);
    if (!file.open(records::OpenMode::MustExist, records::KeyRepair::Report))
        return std::nullopt;
    std::optional<std::string> why;
    if (payers) {
        const auto n = file.count();
        if (n && *n > 0)
            why = std::to_string(*n) + " recipients on file refer to its payers";
    } else {
        // Adds up the counts stored with the payers: 3, 0 and 4 give 7, so an empty recipient file
        // is refused. Only this one field is needed from each payer.
        const int counted = file.def().requiredFieldIndex(store::pyr("NUMBERONFILE"));
        file.setReadFields({counted});
        std::int64_t total = 0;
        file.set(file.def().keyIndex("KeyAutoInc"));
        while (file.next())
            total += file.record().number(counted);
        file.pause();
        if (total > 0)
            why = "the payers count " + std::to_string(total) + " recipients in it";
    }
    file.close();
    return why;
}

}  // namespace

FileSet::FileSet(std::function<FileNames()> names, records::OwnerOptions options)
    : m_names(std::move(names))
    , m_owner(options)
{
}

FileSet::~FileSet()
{
    // Handles close before the owner they belong to.
    m_files.clear();
}

records::RecordFile& FileSet::file(FileId id)
{
    auto& slot = m_files[id];
    if (!slot)
        slot = std::make_unique<records::RecordFile>(m_owner, layoutOf(id, m_names()));
    return *slot;
}

records::Result FileSet::open(FileId id)
{
    const auto& info = keyedFile(id);
    return open(id, info.createdWhenMissing ? records::OpenMode::CreateIfMissing : records::OpenMode::MustExist,
                records::KeyRepair::Rebuild);
}

records::Result FileSet::open(FileId id, records::OpenMode mode, records::KeyRepair repair)
{
    auto& handle = file(id);
    // An open file is only counted once more, along with its many sides, because close goes
    // through them too; mode and repair play no part then.
    if (handle.isOpen()) {
        handle.open();
        for (const auto* r : allRelations())
            if (r->one == &defOf(id) && acts(*r))
                if (auto many = fileOf(r->many))
                    file(*many).open();
        return records::Result::success();
    }
    auto result = openAlone(id, mode, repair);
    if (!result)
        return result;
    for (const auto* r : allRelations()) {
        if (r->one != &defOf(id) || !acts(*r))
            continue;
        const auto many = fileOf(r->many);
        if (!many)
            continue;
        // The related file follows its own creation rule, not the caller's mode. If it fails, this
        // file is closed again, as a cascade could not reach the missing side.
        auto related = open(*many);
        if (!related) {
            handle.close();
            return related;
        }
        handle.relate(file(*many), asLaidOut(*r, handle, file(*many)));
    }
    return result;
}

records::Result FileSet::openAlone(FileId id, records::OpenMode mode, records::KeyRepair repair)
{
    auto& handle = file(id);
    if (handle.isOpen())
        return handle.open();
    const auto names = m_names();
    // One reading of the names serves both layout and path, so the two belong to the same year.
    // The handle may have been created under other names, hence the new layout before each real
    // open.
    handle.relayout(layoutOf(id, names));
    handle.setPath(pathOf(id, names));
    // An empty payer or recipient file may be set up only while nothing
    // refers to it; otherwise its records were lost, and laying it out anew
    // would hide that.
    if ((id == FileId::Payer || id == FileId::Recipient || id == FileId::Payer2 || id == FileId::Recipient2)
        && emptyOnDisk(records::pathOnDisk(handle.path()))) {
        if (const auto why = referredTo(id, names))
            return records::Result::failure(
                records::Status::NotADatabase, 26,
                {{"File", handle.displayName()}, {"ErrorText", "the file is empty, but " + *why}, {"ErrorCode", "47"}});
    }
    return handle.open(mode, repair);
}

records::Result FileSet::openAlone(FileId id)
{
    const auto& info = keyedFile(id);
    return openAlone(id, info.createdWhenMissing ? records::OpenMode::CreateIfMissing : records::OpenMode::MustExist,
                     records::KeyRepair::Rebuild);
}

void FileSet::close(FileId id)
{
    auto it = m_files.find(id);
    if (it == m_files.end() || !it->second->isOpen())
        return;
    for (const auto* r : allRelations())
        if (r->one == &defOf(id) && acts(*r))
            if (auto many = fileOf(r->many))
                close(*many);
    it->second->close();
}

}  // namespace nr4::store
