#pragma once

#include "filing/filing_check.h"
#include "filing/schema_check.h"
#include "shell/qt_desktop.h"

#include <functional>

class QWidget;

namespace nr4::filing {

// "Make RevCan NR4 file": the options, the payers of job 107, the check
// before filing, the work files and the XML, one step after the other.
void registerReturnWindows(shell::WindowRegistry& registry);
void runElectronicReturn(shell::DesktopContext& ctx);

// The problems the check found, in a list that can be sorted, filtered,
// copied and printed, errors first. With errors it asks whether to go on all
// the same (No is the default); with warnings only it lets the run go on.
// True: go on. With open given, Enter or a double click on a row stops the
// run and, once the list is closed, calls open with that row's problem.
bool showFilingProblems(const std::vector<filing::Problem>& problems, Language language, QWidget* parent,
                        const std::function<void(const filing::Problem&)>& open = {});

// The window of the record a problem is about, by its menu command; the
// payer becomes the current payer and the recipient list opens on the recipient.
void openProblemRecord(shell::DesktopContext& ctx, const filing::Problem& problem);

// An XML return that fails the tax authority's schema: the verdict and its
// problems by line and element, in a list that can be copied.
void showSchemaProblems(const SchemaCheck& check, const std::filesystem::path& xml,
                        const std::filesystem::path& schemaFolder, Language language, QWidget* parent);

}  // namespace nr4::filing
