/*
 * Validates an XML file against a schema with libxml2 and looks up the text of the first element
 * with a given name. Validation checks that both files open, parses the schema, then streams the
 * document, while callbacks gather errors in one Collector on the stack. Schema errors end as a
 * single failure text, document errors as a total count with a limited list of details. Both entry
 * points set up the library before they use it.
 */
#include "platform/xml/schema_validation.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <fstream>
#include <memory>
#include <mutex>

namespace nr4::xml {
namespace {

// The reader sees the file as it is: no network, no document type loaded,
// entities left as references.
constexpr int readerOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT;

// Runs once per process, and concurrent first callers wait for it to end. The entity loader is
// global to libxml2, so it also governs other uses of the library in the program.
void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Schema includes and imports name files; a name that is a web address is refused.
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    });
}

// A null message becomes an empty string. Only the end is trimmed, where libxml2 puts a newline.
std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The count goes on after the list is full: with keep at 2, five errors leave two problems and a
// count of 5.
struct Collector {
    std::size_t keep = 0;
    std::vector<SchemaProblem> problems;
    std::size_t count = 0;
    std::string schemaFailure;
};

// libxml2 starts most validity messages with "Element 'name': "; the element
// goes to its own column and the rest is the message.
SchemaProblem problemOf(const xmlError& e)
{
    // For "Element 'Amount': This element is not expected." the lead is 9 characters and the
    // closing mark is found at 15, so the element is Amount and the first 18 characters are erased
    // from the message.
    SchemaProblem p;
    p.line = e.line;
    p.message = trimmed(e.message);
    constexpr std::string_view lead = "Element '";
    if (p.message.starts_with(lead)) {
        const auto close = p.message.find("': ", lead.size());
        if (close != std::string::npos) {
            p.element = p.message.substr(lead.size(), close - lead.size());
            p.message.erase(0, close + 3);
        }
    }
    // Messages without that lead can still name their element through the node, when the error
    // carries one. The type is checked because the node may be text or an attribute.
    if (p.element.empty() && e.node) {
        const auto* node = static_cast<const xmlNode*>(e.node);
        if (node->type == XML_ELEMENT_NODE && node->name)
            p.element = reinterpret_cast<const char*>(node->name);
    }
    // A line that cannot be determined leaves the value the error came with.
    if (p.line <= 0 && e.node) {
        const long line = xmlGetLineNo(static_cast<const xmlNode*>(e.node));
        if (line > 0)
            p.line = line;
    }
    return p;
}

// Warnings are passed over, since anything counted here makes the document invalid.
void collectProblem(void* data, xmlErrorPtr error)
{
    if (!error || error->level == XML_ERR_WARNING)
        return;
    auto& c = *static_cast<Collector*>(data);
    ++c.count;
    if (c.problems.size() < c.keep)
        c.problems.push_back(problemOf(*error));
}

// Keeps the first error only, prefixed with its place when the file is known, as in "types.xsd:12:
// " before the message.
void collectSchemaFailure(void* data, xmlErrorPtr error)
{
    if (!error || error->level == XML_ERR_WARNING)
        return;
    auto& c = *static_cast<Collector*>(data);
    if (!c.schemaFailure.empty())
        return;
    c.schemaFailure = trimmed(error->message);
    if (error->file)
        c.schemaFailure = std::string(error->file) + ":" + std::to_string(error->line) + ": " + c.schemaFailure;
}

// One overload for each libxml2 type lets the same deleter serve every Owned pointer with the
// matching free function.
struct SchemaDeleter {
    void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
    void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
    void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
    void operator()(xmlTextReader* p) const { xmlFreeTextReader(p); }
};
// The errors that libxml2 gives no other handler go to this thread's one
// while the object lives.
class ThreadErrors {
public:
    explicit ThreadErrors(Collector* collector) { xmlSetStructuredErrorFunc(collector, collectProblem); }
    // Clears the handler, which would otherwise point at a Collector that is gone. It does not
    // restore an earlier handler, so these objects must not be nested on one thread.
    ~ThreadErrors() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    ThreadErrors(const ThreadErrors&) = delete;
    ThreadErrors& operator=(const ThreadErrors&) = delete;
};

template <class T> using Owned = std::unique_ptr<T, SchemaDeleter>;

// Fills why only when it returns false. The error code overload reports a bad path through the
// result instead of throwing, and a directory is refused as well.
bool readable(const std::filesystem::path& file, std::string& why)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = file.string() + ": no such file";
        return false;
    }
    if (!std::ifstream(file, std::ios::binary)) {
        why = file.string() + ": cannot be read";
        return false;
    }
    return true;
}

}  // namespace

SchemaVerdict validateAgainstSchema(const std::filesystem::path& xml, const std::filesystem::path& schemaEntry,
                                    std::size_t keep)
{
    initialise();
    SchemaVerdict verdict;
    if (!readable(schemaEntry, verdict.failure)) {
        verdict.outcome = SchemaOutcome::SchemaUnusable;
        return verdict;
    }
    // When the document cannot be read, the outcome keeps its initial value and only the failure
    // text is set.
    if (!readable(xml, verdict.failure))
        return verdict;

    Collector collector;
    collector.keep = keep;
    Owned<xmlSchemaParserCtxt> parser(xmlSchemaNewParserCtxt(schemaEntry.c_str()));
    if (!parser) {
        verdict.outcome = SchemaOutcome::SchemaUnusable;
        verdict.failure = schemaEntry.string() + ": cannot be read";
        return verdict;
    }
    // Must come before the parse, which is where the schema's errors are raised.
    xmlSchemaSetParserStructuredErrors(parser.get(), collectSchemaFailure, &collector);
    Owned<xmlSchema> schema(xmlSchemaParse(parser.get()));
    if (!schema) {
        verdict.outcome = SchemaOutcome::SchemaUnusable;
        verdict.failure
            = collector.schemaFailure.empty() ? schemaEntry.string() + ": not a schema" : collector.schemaFailure;
        return verdict;
    }
    // The context refers to the schema; declared after it, it is freed first.
    Owned<xmlSchemaValidCtxt> validation(xmlSchemaNewValidCtxt(schema.get()));
    if (!validation) {
        verdict.failure = xml.string() + ": cannot be read";
        return verdict;
    }
    xmlSchemaSetValidStructuredErrors(validation.get(), collectProblem, &collector);
    // The file goes through the parser's events into the validation, never
    // into a tree. The parser's own errors (a file not well-formed) reach the
    // thread's handler.
    int status = 0;
    {
        const ThreadErrors threadErrors(&collector);
        status = xmlSchemaValidateFile(validation.get(), xml.c_str(), 0);
    }
    // A negative status with nothing collected means the validation could not run. If errors were
    // collected, they explain it and the file is reported as invalid.
    if (status < 0 && collector.count == 0) {
        verdict.failure = xml.string() + ": cannot be read";
        return verdict;
    }
    // The outcome below rests on the count alone, so a failing status without a message needs an
    // entry of its own, added even when keep is 0.
    if (status != 0 && collector.count == 0) {
        ++collector.count;
        collector.problems.push_back({0, {}, "the file does not match the schema"});
    }
    verdict.problems = std::move(collector.problems);
    verdict.problemCount = collector.count;
    verdict.outcome = verdict.problemCount == 0 ? SchemaOutcome::Valid : SchemaOutcome::Invalid;
    return verdict;
}

// Reads only as far as the first match, so errors later in the file go unnoticed. An element
// without text gives an empty string, while nullopt means none was found or the file could not be
// read that far.
std::optional<std::string> firstElementText(const std::filesystem::path& xml, std::string_view name)
{
    initialise();
    std::string why;
    if (!readable(xml, why))
        return std::nullopt;
    Owned<xmlTextReader> reader(xmlReaderForFile(xml.c_str(), nullptr, readerOptions));
    if (!reader)
        return std::nullopt;
    // Parse errors end the search; they are the validation's to report.
    xmlTextReaderSetStructuredErrorHandler(
        reader.get(), [](void*, xmlErrorPtr) {}, nullptr);
    while (xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
            continue;
        // The local name leaves out the prefix: p:Date matches Date in whatever namespace.
        const auto* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
        if (!local || name != local)
            continue;
        // The string belongs to the caller, so it is copied before it is released with libxml2's
        // own free function.
        xmlChar* inner = xmlTextReaderReadString(reader.get());
        std::string text = inner ? reinterpret_cast<const char*>(inner) : "";
        xmlFree(inner);
        return text;
    }
    return std::nullopt;
}

}  // namespace nr4::xml
