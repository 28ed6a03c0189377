/*
 * Turns the choices of the options window into the year, file name and numbers the later steps
 * work with. The form starts from a copy of the globals, open() adds the stored kind of return,
 * and the setters pass accepted values to rebuild(), which derives the filing year, the
 * transmitter sections offered and the file name together. Refused numbers only raise a highlight
 * flag, which refusals() turns into text. complete() tests both numbers again, stores the kind and
 * hands out the choice.
 */
#include "filing/return_options.h"

#include "platform/text/placeholders.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/transmitter_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>

namespace nr4::filing {
namespace {

using records::Result;
using records::Status;
using store::FileId;

constexpr std::int64_t transmitterId = 1;

// Leading blanks are removed here because from_chars does not skip them. When no number can be
// read, or it does not fit an int, n stays 0: " 1" gives 1, while "" and "x" give 0.
int number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// The hyphen belongs to the kind, so an unknown type adds nothing at all and the file name gets no
// double hyphen.
std::string kindOf(std::string_view dataType)
{
    if (dataType == "1")
        return "ORG-";
    if (dataType == "2")
        return "MOD-";
    if (dataType == "3")
        return "CXL-";
    return {};
}

// Leaves the record in the caller's file set, so the caller can read it or change it after
// success. NotFound comes back like any other failure; the callers decide what it means.
Result readTransmitter(store::FileSet& files)
{
    if (Result r = files.open(FileId::Transmitter); !r)
        return r;
    auto& tra = files.file(FileId::Transmitter);
    tra.record().clear();
    tra.record().setNumber(store::tra("AUTOINC"), transmitterId);
    return tra.fetch("KeyAutoInc");
}

}  // namespace

RandomNumberSource::RandomNumberSource()
{
    // A single 32-bit seed would allow at most 2^32 different sequences; seed_seq spreads eight
    // entropy values over the engine's much larger state.
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
    m_engine.seed(seed);
}

RandomNumberSource::RandomNumberSource(std::uint64_t seed)
    : m_engine(seed)
{
}

std::int64_t RandomNumberSource::draw() { return m_range(m_engine); }

Transmittal transmittalOf(store::TransmittalShape shape)
{
    return shape == store::TransmittalShape::TransmitterNumber ? Transmittal::Original : Transmittal::LoginAccount;
}

TransmittalOffer transmittalOffer(const store::TaxYearDescription& year)
{
    TransmittalOffer offer;
    for (const auto shape : year.transmittals)
        offer.offered.push_back(transmittalOf(shape));
    // A description is refused without a shape; this keeps a hand-made one writable.
    if (offer.offered.empty())
        offer.offered.push_back(transmittalOf(year.uploadTakes));
    // The first shape in the description's order is the default, so reordering that list changes
    // what the window preselects. front() needs an entry, which the fallback above provides.
    offer.byDefault = offer.offered.front();
    offer.uploadTakes = transmittalOf(year.uploadTakes);
    return offer;
}

std::string transmittalCaption(Transmittal shape, Language language)
{
    static constexpr shell::Text loginAccountText{
        "Transmitter section as the upload takes it today (filing account, RepID)",
        "Section du transmetteur telle que le service de transmission l'accepte aujourd'hui (compte de transmission, ID de représentant)"};
    static constexpr shell::Text originalText{
        "Original transmitter section of the year (MM transmitter number, address)",
        "Section du transmetteur d'origine de l'année (numéro de transmetteur MM, adresse)"};
    return (shape == Transmittal::LoginAccount ? loginAccountText : originalText).in(language);
}

std::string uploadTakesNowText(Language language)
{
    // The sentence below holds only for this value of the constant; changing the constant stops
    // the build until the text is changed with it.
    static_assert(uploadTakesNow == Transmittal::LoginAccount);
    static constexpr shell::Text text{
        "Since 2025 the upload takes only the transmitter section of today, for every tax year; it refuses the original one.",
        "Depuis 2025, le service de transmission n'accepte que la section du transmetteur d'aujourd'hui, pour toute année d'imposition; il refuse celle d'origine."};
    return text.in(language);
}

store::TaxYear filingTaxYear(store::TaxYear currentTaxYear, std::string_view taxYearValue)
{
    // The window offers two radios; a value it does not have is the current year.
    return store::TaxYear::of(currentTaxYear.number() + number(taxYearValue)).value_or(currentTaxYear);
}

// With 2016, "3", 7 and 48213907 in French the name starts as "NR4-2016-CXL-", the three letters
// at index 9 become "ANN", and the result is "NR4-2016-ANN-007-48213907.xml". An unknown kind
// gives "NR4-2016-007-48213907.xml".
std::string xmlFileName(store::TaxYear filingYear, std::string_view dataType, int submissionNumber,
                        std::int64_t randomNumber, Language language)
{
    std::string name = "NR4-" + filingYear.text() + "-" + kindOf(dataType);
    // Characters 10 to 12: the kind.
    if (language == Language::French && dataType == "3" && name.size() >= 12)
        name.replace(9, 3, "ANN");
    std::array<char, 16> submission{};
    std::snprintf(submission.data(), submission.size(), "%03d", submissionNumber);
    return name + submission.data() + "-" + std::to_string(randomNumber) + ".xml";
}

std::string randomNumberText(std::int64_t randomNumber)
{
    // Both halves are padded to four digits, so zeros inside the number survive: 48210007 shows as
    // "4821 0007", not "4821 7".
    std::array<char, 24> out{};
    std::snprintf(out.data(), out.size(), "%04lld %04lld", static_cast<long long>(randomNumber / 10000),
                  static_cast<long long>(randomNumber % 10000));
    return out.data();
}

ReturnOptionsForm::ReturnOptionsForm(shell::Globals& globals, Language language, Draw draw)
    : m_globals(globals)
    , m_language(language)
    , m_draw(std::move(draw))
{
    // draw() changes the engine, and copies of a std::function would each copy a captured source;
    // the shared pointer keeps one engine behind all of them.
    if (!m_draw) {
        auto source = std::make_shared<RandomNumberSource>();
        m_draw = [source] { return source->draw(); };
    }
    // The tax year and data path are taken once; a later change of the globals does not reach this
    // form.
    const auto values = globals.get();
    m_currentTaxYear = values.currentTaxYear;
    m_dataPath = values.dataPath;
    rebuild();
}

// A missing record is no failure: the kind keeps its value and m_haveTransmitter stays false, so
// complete() will not try to store it. Other failures return before rebuild(), leaving the name
// the constructor made.
Result ReturnOptionsForm::open()
{
    store::FileSet files(m_globals.fileNamesSource());
    const Result r = readTransmitter(files);
    if (r) {
        m_haveTransmitter = true;
        m_dataType = std::string(files.record(FileId::Transmitter).text(store::tra("FEDDATATYPE")));
    } else if (r.status() != Status::NotFound) {
        return r;
    }
    rebuild();
    return Result::success();
}

std::string ReturnOptionsForm::taxYearCaption(int value) const
{
    // Goes through the same function as rebuild(), so a radio shows the very year that choosing it
    // would file, including the fall back to the current year.
    return filingTaxYear(m_currentTaxYear, std::to_string(value)).text();
}

void ReturnOptionsForm::setTaxYearValue(std::string value)
{
    m_taxYearValue = std::move(value);
    rebuild();
}

bool ReturnOptionsForm::setTransmittal(Transmittal shape)
{
    if (std::find(m_offer.offered.begin(), m_offer.offered.end(), shape) == m_offer.offered.end())
        return false;
    m_transmittal = shape;
    return true;
}

void ReturnOptionsForm::setDataType(std::string value)
{
    m_dataType = std::move(value);
    rebuild();
}

void ReturnOptionsForm::drawRandomNumber()
{
    m_randomNumber = m_draw();
    m_randomHighlighted = false;
    rebuild();
}

bool ReturnOptionsForm::setRandomNumber(std::int64_t value)
{
    // A refused number is not kept: m_randomNumber and the file name both stay as they were, and
    // only the highlight tells of it.
    if (value < lowestRandomNumber || value > highestRandomNumber) {
        m_randomHighlighted = true;
        return false;
    }
    m_randomNumber = value;
    m_randomHighlighted = false;
    rebuild();
    return true;
}

bool ReturnOptionsForm::setSubmissionNumber(int value)
{
    // Unlike the random number, a refused value is stored. The file name then still carries the
    // last accepted number until a valid one comes in.
    m_submissionNumber = value;
    if (value < lowestSubmissionNumber || value > highestSubmissionNumber) {
        m_submissionHighlighted = true;
        return false;
    }
    m_submissionHighlighted = false;
    rebuild();
    return true;
}

void ReturnOptionsForm::rebuild()
{
    const auto year = filingTaxYear(m_currentTaxYear, m_taxYearValue);
    // The offer is renewed only when the year changes, so a new number or kind does not undo the
    // user's choice of transmitter section. The empty test makes the constructor's first call fill
    // the offer even if the year already matches.
    if (year.number() != m_filingYear.number() || m_offer.offered.empty()) {
        m_offer = filing::transmittalOffer(year.description());
        m_transmittal = m_offer.byDefault;
    }
    m_filingYear = year;
    m_fileName = xmlFileName(m_filingYear, m_dataType, m_submissionNumber, m_randomNumber, m_language);
}

std::vector<std::string> ReturnOptionsForm::refusals() const
{
    static constexpr shell::Text undrawnText{
        "The random number %Value marks a number not drawn yet: draw one, or give another of eight digits.",
        "Le nombre aléatoire %Value marque un nombre pas encore tiré : tirez-en un, ou donnez-en un autre de huit chiffres."};
    static constexpr shell::Text randomText{
        "The random number must have eight digits, 10000000 to 99999999 (now %Value).",
        "Le nombre aléatoire doit compter huit chiffres, de 10000000 à 99999999 (actuellement %Value)."};
    static constexpr shell::Text submissionText{
        "The submission number must be 1 to 255 (now %Value).",
        "Le numéro de transmission doit être de 1 à 255 (actuellement %Value)."};
    std::vector<std::string> texts;
    const auto say = [&](const shell::Text& what, std::int64_t value) {
        texts.push_back(text::replacePlaceholders(what.in(m_language), {{"Value", std::to_string(value)}}));
    };
    if (m_randomHighlighted)
        say(m_randomNumber == undrawnRandomNumber ? undrawnText : randomText, m_randomNumber);
    if (m_submissionHighlighted)
        say(submissionText, m_submissionNumber);
    return texts;
}

records::ValueOr<std::optional<ReturnChoice>> ReturnOptionsForm::complete()
{
    // The undrawn number needs its own test because 12345678 lies inside the permitted range and
    // would pass the other two.
    m_randomHighlighted = m_randomNumber == undrawnRandomNumber || m_randomNumber < lowestRandomNumber
        || m_randomNumber > highestRandomNumber;
    m_submissionHighlighted
        = m_submissionNumber < lowestSubmissionNumber || m_submissionNumber > highestSubmissionNumber;

    // Continue keeps the kind of return for the next run, whether or not the
    // return goes on.
    if (m_haveTransmitter) {
        // Read afresh: only the kind of return is this window's to change.
        store::FileSet files(m_globals.fileNamesSource());
        Result r = readTransmitter(files);
        if (r) {
            auto& tra = files.file(FileId::Transmitter);
            r = tra.record().setText(store::tra("FEDDATATYPE"), m_dataType);
            if (r)
                r = tra.change();
        }
        // A failed write is returned ahead of the number checks, though the highlights are already
        // set. A record that has gone since open() ends here too, as NotFound.
        if (!r)
            return r;
    }
    // An empty optional means refused, not failed. Stopping here also keeps a name built with an
    // older submission number from leaving the form.
    if (m_randomHighlighted || m_submissionHighlighted)
        return std::optional<ReturnChoice>{};
    ReturnChoice choice;
    choice.filingTaxYear = m_filingYear;
    choice.xmlFileNameShort = m_fileName;
    // The two parts are joined as they are, so the data path must already end with its separator.
    choice.xmlFileName = m_dataPath + m_fileName;
    choice.dataType = m_dataType;
    choice.submissionNumber = m_submissionNumber;
    choice.randomNumber = m_randomNumber;
    choice.transmittal = m_transmittal;
    return std::optional<ReturnChoice>{std::move(choice)};
}

}  // namespace nr4::filing
