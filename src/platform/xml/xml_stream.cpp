/*
 * Pushes a document through libxml2's push parser in chunks and turns its SAX callbacks into calls
 * on the caller's StreamEvents. The callbacks, the error handler and the reading loop share one
 * Reading, whose StreamEnd records how the reading ended. An event that returns false, too many
 * names or a first error marks that end and stops the parser, and the loop then reads no further
 * chunk.
 */
#include "platform/xml/xml_stream.h"

#include "platform/text/windows1252.h"

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace nr4::xml {
namespace {

// The state behind the void pointer that libxml2 hands back to the callbacks. context is null
// until the parser has been made, which is why line() tests it.
struct Reading {
    StreamEvents& events;
    xmlParserCtxtPtr context = nullptr;
    StreamEnd end;

    long line() const { return context ? static_cast<long>(xmlSAX2GetLineNumber(context)) : 0; }
    void stop()
    {
        // Tells a requested stop from a failure: once it is set, the error handler records nothing
        // more.
        end.stopped = true;
        xmlStopParser(context);
    }
};

Reading& reading(void* data) { return *static_cast<Reading*>(data); }

void startElement(void* data, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                  const xmlChar**)
{
    auto& r = reading(data);
    if (r.end.stopped || !r.end.wellFormed)
        return;
    // The parser's dictionary keeps its names for as long as the context lives, so its size stands
    // for the memory used. With 20000 entries reading goes on; a start tag that finds 20001 ends
    // it and is not passed on.
    if (xmlDictSize(r.context->dict) > static_cast<int>(maxDistinctNames)) {
        r.end.tooManyNames = true;
        r.end.line = r.line();
        xmlStopParser(r.context);
        return;
    }
    if (!r.events.startElement(reinterpret_cast<const char*>(localName), r.line()))
        r.stop();
}

void endElement(void* data, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto& r = reading(data);
    if (!r.end.stopped && r.end.wellFormed && !r.events.endElement(r.line()))
        r.stop();
}

void characters(void* data, const xmlChar* text, int length)
{
    auto& r = reading(data);
    // The text has no terminating zero, so the view needs the length.
    if (!r.end.stopped && r.end.wellFormed
        && !r.events.characters({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)}))
        r.stop();
}

void internalSubset(void* data, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto& r = reading(data);
    if (!r.end.stopped && r.end.wellFormed)
        r.events.documentType(r.line());
    // Reading ends here whatever documentType returned.
    r.stop();
}

// The first error ends the reading: a namespace error too, which the parser
// alone would read past.
void error(void* data, xmlErrorPtr e)
{
    auto& r = reading(data);
    // Only the first error is kept: a later one would replace the line and text of the cause with
    // those of a consequence.
    if (!e || e->level == XML_ERR_WARNING || !r.end.wellFormed || r.end.stopped)
        return;
    r.end.wellFormed = false;
    r.end.line = e->line > 0 ? e->line : r.line();
    r.end.error = e->message ? e->message : "";
    while (!r.end.error.empty()
           && (r.end.error.back() == '\n' || r.end.error.back() == '\r' || r.end.error.back() == ' '))
        r.end.error.pop_back();
    xmlStopParser(r.context);
}

// Every error of the reading comes to it, none to standard error, on this thread.
class ErrorsTo {
public:
    explicit ErrorsTo(Reading* r)
        : m_previous(xmlStructuredError)
        , m_previousContext(xmlStructuredErrorContext)
    {
        // r must outlive this object, as the handler writes to it.
        xmlSetStructuredErrorFunc(r, error);
    }
    ~ErrorsTo() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ErrorsTo(const ErrorsTo&) = delete;
    ErrorsTo& operator=(const ErrorsTo&) = delete;

private:
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

// The encoding the XML declaration at the document's start names, in capitals; empty for none.
std::string declaredEncoding(std::string_view head)
{
    // Compares raw bytes, so a byte order mark or UTF-16 text in front gives an empty name.
    if (!head.starts_with("<?xml"))
        return {};
    // Keeps an "encoding" in the document's content from being taken for the declared one.
    head = head.substr(0, head.find("?>"));
    auto at = head.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    const auto skipBlanks = [&] {
        while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= head.size() || head[at] != '=')
        return {};
    ++at;
    skipBlanks();
    if (at >= head.size() || (head[at] != '"' && head[at] != '\''))
        return {};
    // The name must close with the quote that opened it: encoding = 'cp1252' gives CP1252.
    const char quote = head[at++];
    const auto close = head.find(quote, at);
    if (close == std::string_view::npos)
        return {};
    std::string name(head.substr(at, close - at));
    for (auto& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

}  // namespace

StreamEnd readStream(const ReadBytes& read, StreamEvents& events)
{
    // Parsers may be made on several threads, and the library's global set-up must be finished
    // before the first.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    // Without this mark the parser would not use the namespace-aware callbacks set below.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = startElement;
    handler.endElementNs = endElement;
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = characters;
    handler.internalSubset = internalSubset;
    Reading r{events};
    // Made without a first chunk, so that the options can be set before any byte is parsed.
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreatePushParserCtxt(&handler, &r, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!context) {
        r.end.unreadable = true;
        return r.end;
    }
    r.context = context.get();
    const ErrorsTo errorsHere(&r);
    char buffer[65536];
    std::string decoded;
    bool first = true, windows1252 = false;
    for (;;) {
        const auto n = read(buffer, sizeof buffer);
        if (n < 0) {
            r.end.unreadable = true;
            break;
        }
        std::string_view bytes(buffer, static_cast<std::size_t>(n));
        if (first) {
            // Windows-1252 is read as the program reads it elsewhere, its five
            // unassigned bytes the C1 controls of the same value, not refused.
            const auto encoding = declaredEncoding(bytes);
            // Decided once, from the first read, which must therefore hold the whole declaration.
            windows1252 = encoding == "WINDOWS-1252" || encoding == "CP1252" || encoding == "X-CP1252";
            // Windows-1252 bytes reach the parser already converted, so it must ignore the
            // declared encoding or it would decode them twice.
            xmlCtxtUseOptions(r.context, XML_PARSE_NONET | (windows1252 ? XML_PARSE_IGNORE_ENC : 0));
            first = false;
        }
        if (windows1252) {
            decoded = text::fromWindows1252(bytes);
            bytes = decoded;
        }
        // The empty last chunk carries the terminate flag, which makes the parser report a
        // document that breaks off, such as one with an unclosed element.
        xmlParseChunk(r.context, bytes.data(), static_cast<int>(bytes.size()), n == 0 ? 1 : 0);
        if (n == 0 || !r.end.complete() || r.context->disableSAX)
            break;
    }
    // Covers a document the parser found malformed without the handler having recorded an error.
    if (r.end.complete() && !r.context->wellFormed) {
        r.end.wellFormed = false;
        r.end.line = r.line();
    }
    return r.end;
}

}  // namespace nr4::xml
