#pragma once

#include "forms/printer_copies.h"
#include "forms/recipient_pdfs.h"
#include "platform/pages/output.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// `nr4 print slips|summary|labels`: the printed forms without a window, the same pages the desktop prints.
namespace nr4::forms {

enum class PrintedForm { Slips, Summary, Labels };

struct PrintCommandOptions {
    PrintedForm form = PrintedForm::Slips;
    bool allPayers = false;
    // Each a payer's identifier, or its record number where no payer has that identifier.
    std::vector<std::string> payers;
    std::vector<long long> recipientIds;  // slips only
    std::vector<Copy> copies;
    std::filesystem::path pdf;  // one document
    std::filesystem::path pdfDir;  // one file per recipient (slips, recipient copy)
    std::optional<std::string> printer;  // a printer by name; "" the default
    std::string operatorName;
    // Labels: recipient labels for the payers given, and the label window's
    // choices, kept in "Labels" as the window keeps them; unset ones as stored.
    bool recipientLabels = false;
    std::optional<int> stock;
    std::optional<int> skip;
    std::optional<int> extras;
    std::optional<bool> nr4Labels;
    std::optional<bool> onFileLabels;
};

std::optional<PrintCommandOptions> parsePrintCommand(const std::vector<std::string>& args, std::string& error);
const char* printCommandUsage();

// What the command prints on: a PDF file, or a printer.
struct PrintDevices {
    PdfSinkFactory pdf;
    std::function<std::unique_ptr<pages::PageSink>(const pages::PrintTarget&)> printer;
};

// Runs in the start-up directory with the settings of settingsDir. Exit
// status: 0 done, 2 when the data, a printer or a file stops it.
int runPrintCommand(const PrintCommandOptions& options, const std::filesystem::path& startupDir,
                    const std::filesystem::path& settingsDir, const PrintDevices& devices, std::ostream& out,
                    std::ostream& err);

}  // namespace nr4::forms
