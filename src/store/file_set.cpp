#include "store/file_set.h"

#include "store/relations.h"

namespace nr4::store {
namespace {

const records::FileDef& defOf(FileId id) { return keyedFile(id).def(); }

std::optional<FileId> fileOf(const records::FileDef* def)
{
    for (const auto& f : keyedFiles())
        if (&f.def() == def)
            return f.id;
    return std::nullopt;
}

bool acts(const records::RelationDef& r)
{
    return r.onDelete == records::RelationAction::Cascade || r.onUpdate == records::RelationAction::Cascade;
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
        slot = std::make_unique<records::RecordFile>(m_owner, defOf(id));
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
    if (handle.isOpen()) {
        handle.open();
        for (const auto* r : allRelations())
            if (r->one == &handle.def() && acts(*r))
                if (auto many = fileOf(r->many))
                    file(*many).open();
        return records::Result::success();
    }
    handle.setPath(pathOf(id, m_names()));
    auto result = handle.open(mode, repair);
    if (!result)
        return result;
    for (const auto* r : allRelations()) {
        if (r->one != &handle.def() || !acts(*r))
            continue;
        const auto many = fileOf(r->many);
        if (!many)
            continue;
        auto related = open(*many);
        if (!related) {
            handle.close();
            return related;
        }
        handle.relate(file(*many), *r);
    }
    return result;
}

void FileSet::close(FileId id)
{
    auto it = m_files.find(id);
    if (it == m_files.end() || !it->second->isOpen())
        return;
    for (const auto* r : allRelations())
        if (r->one == &it->second->def() && acts(*r))
            if (auto many = fileOf(r->many))
                close(*many);
    it->second->close();
}

}  // namespace nr4::store
