/*
 * Lists the year descriptions among the program's resources in name order and reads each one
 * whole.
 */
#include "resources/years/year_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace nr4::years {

std::vector<YearFile> builtInYearFiles()
{
    std::vector<YearFile> files;
    const QDir dir(QStringLiteral(":/years"));
    for (const QString& name : dir.entryList({QStringLiteral("*.year")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A file that does not open stays in the list, with empty text and unreadable set, so the
        // caller can report it.
        YearFile year{name.toStdString(), {}, !file.open(QIODevice::ReadOnly)};
        if (!year.unreadable)
            year.text = file.readAll().toStdString();
        files.push_back(std::move(year));
    }
    return files;
}

}  // namespace nr4::years
