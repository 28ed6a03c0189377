#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A demonstration data set: an operator, the transmitter, payers and their
// recipients, written through the record files as the program would leave
// them (slip flags and payer counts in step). The same options always give
// the same data.
namespace nr4::demo {

struct DemoDataOptions {
    std::filesystem::path startupDir;  // operators, transmitter
    std::filesystem::path dataDir;  // payers and recipients; empty: the start-up directory
    int payers = 25;
    int recipients = 400;
    std::uint32_t seed = 20161231;
    // The kind of filing account the transmitter logs in with (a
    // store::AccountKind code); empty: the year's (demoAccountOf).
    std::string account;
};

struct DemoDataOutcome {
    bool ok = false;
    std::string error;  // one line, English, when not ok
    long long payers = 0;
    long long recipients = 0;
    long long recipientsWithSlips = 0;
};

// The filing account a demonstration transmitter logs in with in a year
// filed as the upload takes it now: each kind in turn, year by year.
struct DemoAccount {
    std::string_view kind;  // a store::AccountKind code
    std::string_view number;
    std::string_view repId;  // blank: none
};
const DemoAccount& demoAccountOf(int year);
// The demonstration account of a kind; nullptr for a code of no kind.
const DemoAccount* demoAccountOfKind(std::string_view kind);

// Refuses a directory whose files already hold operators, a transmitter,
// payers or recipients: a demonstration never mixes with real data. All of it
// is written in one transaction.
DemoDataOutcome writeDemoData(const DemoDataOptions& options);
DemoDataOutcome writeDemoData(const std::filesystem::path& dir, int payers, int recipients);

// Copies the lookup files ("English.TPS", "French.TPS") from the first of
// sources that holds both into dir, so that the data set opens with every
// description. False with one line, English, in error when none holds them
// or a copy fails.
bool copyLookupFiles(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& dir,
                     std::string& error);

}  // namespace nr4::demo
