/*
 * Finds the schema edition for a return's tax year, validates the XML against it and words the
 * outcome in English or French. checkAgainstSchema works in stages, from file to year, edition,
 * entry file and validation, and stops at the first that fails, with the outcome naming that
 * stage. What was learnt up to there stays in the SchemaCheck, and schemaCheckSummary builds its
 * sentence from it. schemaProblemLine words the single problems of the verdict.
 */
#include "filing/schema_check.h"

#include "platform/text/placeholders.h"
#include "shell/texts.h"

#include <charconv>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;
using shell::Text;

// The % names in these texts are the keys that schemaCheckSummary and schemaProblemLine fill in; a
// name changed here must be changed there, in both languages.
constexpr Text validText{"%File meets the tax authority's schema (edition %Edition, %Schema).",
                         "%File est conforme au schéma de l'autorité fiscale (édition %Edition, %Schema)."};
constexpr Text invalidText{
    "%File FAILS the tax authority's schema (edition %Edition, %Schema): %Count problem(s). The file is kept, but the upload refuses it as it stands.",
    "%File N'EST PAS conforme au schéma de l'autorité fiscale (édition %Edition, %Schema) : %Count problème(s). Le fichier est conservé, mais le service de transmission le refuse tel quel."};
constexpr Text moreText{"(only the first %Kept problems are listed)",
                        "(seuls les %Kept premiers problèmes sont énumérés)"};
constexpr Text noYearText{
    "%File names no tax year (no tx_yr element, no NR4-YYYY- name): give the year.",
    "%File n'indique aucune année d'imposition (aucun élément tx_yr, aucun nom NR4-AAAA-) : précisez l'année."};
constexpr Text noEditionText{
    "No schema edition of the tax authority is known for tax year %Year: %File was not checked.",
    "Aucune édition du schéma de l'autorité fiscale n'est connue pour l'année d'imposition %Year : %File n'a pas été vérifié."};
constexpr Text noPackageText{
    "The schema folder %Folder holds no edition %Edition (%Entries) for tax year %Year: %File was not checked.",
    "Le dossier des schémas %Folder ne contient pas l'édition %Edition (%Entries) de l'année d'imposition %Year : %File n'a pas été vérifié."};
constexpr Text unusableText{"The schema %Schema could not be read: %Reason. %File was not checked.",
                            "Le schéma %Schema n'a pu être lu : %Reason. %File n'a pas été vérifié."};
constexpr Text unreadableText{"%File could not be read: %Reason", "%File n'a pu être lu : %Reason"};
constexpr Text lineText{"line %Line", "ligne %Line"};
constexpr Text elementText{"element %Element", "élément %Element"};
constexpr Text headings[] = {{"Line", "Ligne"}, {"Element", "Élément"}, {"Problem", "Problème"}};

// Lists the entry files as they would lie under the schema folder, for the message that none was
// found: entries a.xsd and b.xsd of edition 2016-11 give "2016-11/a.xsd, 2016-11/b.xsd". Empty
// entries are left out.
std::string entriesOf(const store::SchemaEdition& edition)
{
    std::string all;
    for (auto entry : edition.entries) {
        if (entry.empty())
            continue;
        if (!all.empty())
            all += ", ";
        all += edition.folder;
        all += "/";
        all += entry;
    }
    return all;
}

std::optional<int> fourDigits(std::string_view text)
{
    int year = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    // Parsing alone is not enough: "201x" yields 201 but stops before the x, and "20161" is read
    // to its end but has five characters. Both give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.size() != 4)
        return std::nullopt;
    return year;
}

}  // namespace

std::optional<fs::path> schemaEntryFile(const fs::path& folder, const store::SchemaEdition& edition)
{
    std::error_code ec;
    // Every entry is tried in the edition's own subfolder before the folder itself is searched,
    // and the first regular file wins. A folder holding several editions thus yields the right one
    // even if a file of the same name lies beside them.
    for (const fs::path& base : {folder / std::string(edition.folder), folder}) {
        for (auto entry : edition.entries) {
            if (entry.empty())
                continue;
            const auto file = base / std::string(entry);
            // The error_code form does not throw: a path that is missing or cannot be examined
            // counts as not found, and the search goes on.
            if (fs::is_regular_file(file, ec))
                return file;
        }
    }
    return std::nullopt;
}

std::optional<int> taxYearOfReturn(const fs::path& xml)
{
    // A tx_yr that is found decides alone: if its text is not a four-digit year the result is
    // nothing, and the file name is not consulted.
    if (const auto text = xml::firstElementText(xml, "tx_yr"))
        return fourDigits(*text);
    // A file too damaged to be read up to its first summary still has the
    // name the return's options gave it: NR4-2016-ORG-001-48213907.xml.
    const std::string name = xml.filename().string();
    // The year takes positions 4 to 7 and the second hyphen position 8, so NR4-2016-ORG gives
    // 2016. The length test comes first, which keeps name[8] and the substr in range.
    if (name.size() > 9 && name.starts_with("NR4-") && name[8] == '-')
        return fourDigits(std::string_view(name).substr(4, 4));
    return std::nullopt;
}

SchemaCheck checkAgainstSchema(const fs::path& xml, int taxYear, const fs::path& schemaFolder)
{
    SchemaCheck check;
    std::error_code ec;
    // The outcome is left at its initial FileUnreadable, so only the reason has to be set.
    if (!fs::is_regular_file(xml, ec)) {
        check.verdict.failure = "no such file";
        return check;
    }
    if (taxYear == 0) {
        const auto named = taxYearOfReturn(xml);
        if (!named) {
            check.outcome = SchemaCheckOutcome::NoYear;
            return check;
        }
        taxYear = *named;
    }
    // Stored before the edition is looked up, because the sentences for NoEdition and NoPackage
    // name the year.
    check.taxYear = taxYear;
    const auto* edition = store::schemaEditionOf(taxYear);
    if (!edition) {
        check.outcome = SchemaCheckOutcome::NoEdition;
        return check;
    }
    check.edition = std::string(edition->folder);
    const auto entry = schemaEntryFile(schemaFolder, *edition);
    if (!entry) {
        check.outcome = SchemaCheckOutcome::NoPackage;
        return check;
    }
    check.schemaFile = *entry;
    // The whole verdict is kept beside the outcome: the summary needs its failure text and counts,
    // and the problem list its entries.
    check.verdict = xml::validateAgainstSchema(xml, *entry);
    switch (check.verdict.outcome) {
    case xml::SchemaOutcome::Valid: check.outcome = SchemaCheckOutcome::Valid; break;
    case xml::SchemaOutcome::Invalid: check.outcome = SchemaCheckOutcome::Invalid; break;
    case xml::SchemaOutcome::SchemaUnusable: check.outcome = SchemaCheckOutcome::SchemaUnusable; break;
    case xml::SchemaOutcome::FileUnreadable: check.outcome = SchemaCheckOutcome::FileUnreadable; break;
    }
    return check;
}

std::string schemaCheckSummary(const SchemaCheck& check, const fs::path& xml, const fs::path& schemaFolder,
                               Language language)
{
    // Filled for all outcomes alike. Values that a stage never reached are empty or 0, but the
    // text chosen for that outcome does not name them: NoYear uses only the file.
    text::Placeholders values{{"File", xml.filename().string()},
                              {"Edition", check.edition},
                              {"Schema", check.schemaFile.string()},
                              {"Year", std::to_string(check.taxYear)},
                              {"Folder", schemaFolder.string()},
                              {"Reason", check.verdict.failure},
                              {"Count", std::to_string(check.verdict.problemCount)}};
    const Text* text = &unreadableText;
    switch (check.outcome) {
    case SchemaCheckOutcome::Valid: text = &validText; break;
    case SchemaCheckOutcome::Invalid: text = &invalidText; break;
    case SchemaCheckOutcome::NoYear: text = &noYearText; break;
    case SchemaCheckOutcome::NoEdition: text = &noEditionText; break;
    case SchemaCheckOutcome::NoPackage:
        text = &noPackageText;
        // The check keeps only the edition's folder name, so the entries are looked up again by
        // year.
        if (const auto* edition = store::schemaEditionOf(check.taxYear))
            values["Entries"] = entriesOf(*edition);
        break;
    case SchemaCheckOutcome::SchemaUnusable: text = &unusableText; break;
    case SchemaCheckOutcome::FileUnreadable: text = &unreadableText; break;
    }
    std::string sentence = text::replacePlaceholders(text->in(language), values);
    // The verdict can count more problems than it lists. With 250 counted and 100 listed, the
    // sentence gives 250 and the addition says that only the first 100 are shown.
    if (check.fails() && check.verdict.problemCount > check.verdict.problems.size())
        sentence += " "
            + text::replacePlaceholders(moreText.in(language),
                                        {{"Kept", std::to_string(check.verdict.problems.size())}});
    return sentence;
}

std::string schemaProblemLine(const xml::SchemaProblem& problem, Language language)
{
    std::string line;
    if (problem.line > 0)
        line = text::replacePlaceholders(lineText.in(language), {{"Line", std::to_string(problem.line)}});
    if (!problem.element.empty()) {
        if (!line.empty())
            line += ", ";
        line += text::replacePlaceholders(elementText.in(language), {{"Element", problem.element}});
    }
    // French puts a space before the colon, English does not.
    if (!line.empty())
        line += language == Language::French ? " : " : ": ";
    return line + problem.message;
}

std::vector<std::string> schemaProblemHeadings(Language language)
{
    std::vector<std::string> out;
    for (const auto& h : headings)
        out.push_back(h.in(language));
    return out;
}

}  // namespace nr4::filing
