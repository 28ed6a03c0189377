/*
 * Looks up the forms' images and picks the set for a year, falling back to the 2015 revision. A
 * year's set copies the sizes and places of the 2015 images and changes only their resource paths.
 * Those paths are views into strings held beside the set, in a map that a mutex guards.
 */
#include "resources/forms/form_art.h"

#include <QFile>
#include <QString>

#include <map>
#include <mutex>

namespace nr4::forms::art {
namespace {

// A year's images, with the resource paths their views point into.
struct YearArt {
    std::array<std::string, 5> resources;
    FormArt art;
};

// The result only views resource, so the caller's string must outlive it and stay unchanged.
FormImage inYear(const FormImage& image, const std::string& resource)
{
    FormImage own = image;
    own.resource = resource;
    return own;
}

}  // namespace

const FormImage* findFormImage(std::string_view nameOrResource)
{
    for (const FormImage& image : formImages) {
        if (image.name == nameOrResource || image.resource == nameOrResource)
            return &image;
    }
    return nullptr;
}

const FormArt& revision2015Art()
{
    static const FormArt art{slip14, slip23, slipNotesEnglish, slipNotesFrench, summary, 0};
    return art;
}

const FormArt& formArtOf(int year)
{
    static std::mutex mutex;
    // Never erased: the views of an entry stay valid for the process.
    static std::map<int, YearArt> years;
    std::lock_guard lock(mutex);
    if (auto found = years.find(year); found != years.end())
        return found->second.art;
    const std::string folder = ":/forms/" + std::to_string(year) + "/";
    // Only the first slip image is looked for; it stands for the whole set of five. A year without
    // one gets no entry and is looked up again next time.
    if (year <= 0 || !QFile::exists(QString::fromStdString(folder + std::string(slip14.name) + ".svg")))
        return revision2015Art();
    YearArt& entry = years[year];
    for (std::size_t i = 0; i < formImages.size(); ++i)
        entry.resources[i] = folder + std::string(formImages[i].name) + ".svg";
    // The indexes follow the order of formImages.
    entry.art = FormArt{inYear(slip14, entry.resources[0]),           inYear(slip23, entry.resources[1]),
                        inYear(slipNotesEnglish, entry.resources[2]), inYear(slipNotesFrench, entry.resources[3]),
                        inYear(summary, entry.resources[4]),          year};
    return entry.art;
}

}  // namespace nr4::forms::art
