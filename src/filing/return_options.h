#pragma once

#include "filing/transmittal.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"
#include "platform/text/language.h"
#include "shell/globals.h"
#include "store/tax_year_description.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The options of the electronic return (RevCanFileName) apart from its
// window: tax year, kind of return, random and submission numbers, and the
// name of the XML file they make.
namespace nr4::filing {

// The random number before one is drawn; a return is never made with it.
inline constexpr std::int64_t undrawnRandomNumber = 12345678;
inline constexpr std::int64_t lowestRandomNumber = 10000000;
inline constexpr std::int64_t highestRandomNumber = 99999999;
inline constexpr int lowestSubmissionNumber = 1;
inline constexpr int highestSubmissionNumber = 255;

// Integers drawn uniformly over the random number's whole range, from an
// engine seeded by the system's entropy source (or by a seed, for tests).
class RandomNumberSource {
public:
    RandomNumberSource();
    explicit RandomNumberSource(std::uint64_t seed);
    std::int64_t draw();

private:
    std::mt19937_64 m_engine;
    std::uniform_int_distribution<std::int64_t> m_range{lowestRandomNumber, highestRandomNumber};
};

// G:FilingTaxYear: the current tax year plus the tax-year option ("0" or "1").
store::TaxYear filingTaxYear(store::TaxYear currentTaxYear, std::string_view taxYearValue);

// "NR4-2016-ORG-001-48213907.xml": year, kind ("ORG", "MOD", "CXL"; "ANN" for a
// cancelled return in French; nothing for an unknown kind), the submission
// number in three digits and the random number.
std::string xmlFileName(store::TaxYear filingYear, std::string_view dataType, int submissionNumber,
                        std::int64_t randomNumber, Language language);

// "4821 3907": the random number as the window shows it.
std::string randomNumberText(std::int64_t randomNumber);

// The transmitter sections a tax year's return may be written in, and the one
// chosen until the user picks another.
struct TransmittalOffer {
    std::vector<Transmittal> offered;
    Transmittal byDefault = Transmittal::Original;
    Transmittal uploadTakes = uploadTakesNow;  // of those, the one the upload takes now
};
// The shape a description's name stands for.
Transmittal transmittalOf(store::TransmittalShape shape);
// The shapes of the year's description ("transmittal"), the first by
// default, and the one it says the upload takes now ("upload takes").
TransmittalOffer transmittalOffer(const store::TaxYearDescription& year);
// The caption of a shape's radio, and what the window says of the upload.
std::string transmittalCaption(Transmittal shape, Language language);
std::string uploadTakesNowText(Language language);

// What the later steps of the return take from the options.
struct ReturnChoice {
    store::TaxYear filingTaxYear = store::TaxYear::current();  // G:FilingTaxYear
    std::string xmlFileNameShort;  // G:XMLFileNameShort
    std::string xmlFileName;  // G:XMLFileName: the data directory and the short name
    std::string dataType;  // TRA:FEDDATATYPE as saved
    int submissionNumber = 0;
    std::int64_t randomNumber = 0;
    Transmittal transmittal = Transmittal::Original;
};

// The options window's values and rules. The kind of return lives in
// transmitter record 1, read when the form opens and written back on Continue.
class ReturnOptionsForm {
public:
    using Draw = std::function<std::int64_t()>;

    // draw defaults to a RandomNumberSource of the form's own.
    ReturnOptionsForm(shell::Globals& globals, Language language, Draw draw = {});

    // Reads the transmitter's data type; a file that cannot be opened or read
    // is a failure to show. Without a transmitter record the kind starts as
    // Original and is not stored.
    records::Result open();

    Language language() const { return m_language; }
    bool haveTransmitter() const { return m_haveTransmitter; }

    // The two tax-year radios: the current year ("0") and the next ("1").
    std::string taxYearCaption(int value) const;
    const std::string& taxYearValue() const { return m_taxYearValue; }
    void setTaxYearValue(std::string value);

    // The shapes the filing year offers; choosing another year goes back to its default.
    const TransmittalOffer& transmittalOffer() const { return m_offer; }
    Transmittal transmittal() const { return m_transmittal; }
    // A shape the year does not offer is not taken: false.
    bool setTransmittal(Transmittal shape);

    const std::string& dataType() const { return m_dataType; }
    void setDataType(std::string value);

    std::int64_t randomNumber() const { return m_randomNumber; }
    // "Click here".
    void drawRandomNumber();
    // A number typed in: eight digits are taken; anything else is highlighted
    // and leaves the name as it was. True when taken.
    bool setRandomNumber(std::int64_t value);

    int submissionNumber() const { return m_submissionNumber; }
    // A number from 1 to 255 is taken and the name rebuilt; another value is
    // kept and highlighted. True when taken.
    bool setSubmissionNumber(int value);

    bool randomHighlighted() const { return m_randomHighlighted; }
    // Why complete() refused the options: one text per option highlighted.
    std::vector<std::string> refusals() const;
    bool submissionHighlighted() const { return m_submissionHighlighted; }

    // G:XMLFileNameShort as it stands, and the year it was built with.
    const std::string& fileName() const { return m_fileName; }
    store::TaxYear filingYear() const { return m_filingYear; }

    // Continue: the checks, and the data type written back to the
    // transmitter whatever they found. Nothing when a check failed (its field
    // is highlighted); the failure when the record could not be written.
    records::ValueOr<std::optional<ReturnChoice>> complete();

private:
    void rebuild();

    shell::Globals& m_globals;
    Language m_language;
    Draw m_draw;
    store::TaxYear m_currentTaxYear = store::TaxYear::current();
    std::string m_dataPath;
    std::string m_taxYearValue = "0";
    std::string m_dataType = "1";
    std::int64_t m_randomNumber = undrawnRandomNumber;
    int m_submissionNumber = 1;
    bool m_randomHighlighted = false;
    bool m_submissionHighlighted = false;
    bool m_haveTransmitter = false;
    store::TaxYear m_filingYear = store::TaxYear::current();
    std::string m_fileName;
    TransmittalOffer m_offer;
    Transmittal m_transmittal = Transmittal::Original;
};

}  // namespace nr4::filing
