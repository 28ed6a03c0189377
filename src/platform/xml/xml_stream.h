#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// An XML document read once as a stream of events, without building it in
// memory: nothing is fetched from the network, no document type is read and
// no entity but the five of XML and character references is expanded.
namespace nr4::xml {

class StreamEvents {
public:
    virtual ~StreamEvents() = default;
    // Each returns false to stop the reading there. Lines are those the
    // parser has reached: of the end of a start tag, of an end tag.
    virtual bool startElement(std::string_view localName, long line) = 0;
    virtual bool characters(std::string_view utf8) = 0;  // a piece of text; a run may come in several
    virtual bool endElement(long line) = 0;
    virtual bool documentType(long line) = 0;
};

struct StreamEnd {
    bool stopped = false;  // an event asked to stop
    bool unreadable = false;  // the source failed
    bool tooManyNames = false;  // more different names than the reading keeps
    bool wellFormed = true;  // false: error and line say why
    long line = 0;
    std::string error;

    bool complete() const { return !stopped && !unreadable && !tooManyNames && wellFormed; }
};

// The next bytes of the document into `into`, at most `size`; 0 at its end, negative on failure.
using ReadBytes = std::function<std::int64_t(char* into, std::int64_t size)>;

// Names the reading keeps (elements, attributes, namespaces): a document
// with more different ones is not read further, so that memory stays bounded.
inline constexpr std::size_t maxDistinctNames = 20000;

StreamEnd readStream(const ReadBytes& read, StreamEvents& events);

}  // namespace nr4::xml
