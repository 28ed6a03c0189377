#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// Reading a spreadsheet saved as CSV, row by row without holding the file:
// UTF-8 with or without a byte order mark, Windows-1252, or UTF-16 with a byte
// order mark (what a spreadsheet saves as Unicode text); comma, semicolon
// or tab; fields in double quotes may hold separators, quotes ("") and line breaks.
// The whole file is read in one encoding: a row holding bytes that are not
// text in it is marked, never read in another.
namespace nr4::interchange {

enum class CsvEncoding { Utf8, Utf8WithBom, Windows1252, Utf16LE, Utf16BE };

struct CsvRow {
    std::vector<std::string> fields;  // UTF-8
    long line = 0;  // line of the file where the row starts
    bool badText = false;  // bytes that are not text in the file's encoding
    bool unterminatedQuote = false;  // the file ended inside a quoted field
};

class CsvReader {
public:
    // Opens the file and settles its encoding and separator from its first
    // bytes. A file that cannot be read, or is not text (a NUL byte), is refused.
    enum class Opened { Ok, CannotRead, NotText };
    Opened open(const std::filesystem::path& file);

    CsvEncoding encoding() const { return m_encoding; }
    // UTF-8 characters beside bytes that are not UTF-8: read as UTF-8, the rows
    // holding those bytes are marked.
    bool mixedEncoding() const { return m_mixed; }
    char separator() const { return m_separator; }
    // The next row; false at the end of the file.
    bool next(CsvRow& row);
    std::uintmax_t size() const { return m_size; }
    std::uintmax_t consumed() const { return std::min(m_consumed, m_size); }

private:
    bool weighEncoding(const std::filesystem::path& file);
    bool fill();
    // Appends the UTF-16 bytes read, as UTF-8, to the buffer; a unit cut by the
    // end of the chunk waits for the next.
    void appendUtf16(const char* bytes, std::size_t size, bool atEnd);
    int get();
    int peek();
    void finishField(CsvRow& row, std::string& raw);

    std::ifstream m_in;
    std::string m_raw16;  // UTF-16 bytes not yet decoded
    std::string m_buffer;
    std::string m_raw;  // the field being read
    std::size_t m_fields = 0;  // fields of the row read so far
    std::size_t m_pos = 0;
    std::uintmax_t m_size = 0;
    std::uintmax_t m_consumed = 0;
    long m_line = 1;
    CsvEncoding m_encoding = CsvEncoding::Utf8;
    bool m_mixed = false;
    char m_separator = ',';
};

char detectSeparator(const std::string& firstLine);

}  // namespace nr4::interchange
