#include "interchange/csv_reader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nr4::interchange {
namespace {

TEST(CsvReader, ReadsQuotedFieldsSeparatorsAndEncodings)
{
    testing::TempDir dir;
    testing::writeFile(dir / "a.csv", "\xEF\xBB\xBFId;Name\r\n1;\"Dupont; \"\"Jean\"\"\r\nline 2\"\r\n2;Caf\xC3\xA9\r\n");
    CsvReader reader;
    ASSERT_EQ(reader.open(dir / "a.csv"), CsvReader::Opened::Ok);
    EXPECT_EQ(reader.encoding(), CsvEncoding::Utf8WithBom);
    EXPECT_EQ(reader.separator(), ';');
    CsvRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields, (std::vector<std::string>{"Id", "Name"}));
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields, (std::vector<std::string>{"1", "Dupont; \"Jean\"\r\nline 2"}));
    EXPECT_EQ(row.line, 2);
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.line, 4);
    EXPECT_EQ(row.fields[1], "Café");
    EXPECT_FALSE(reader.next(row));

    testing::writeFile(dir / "b.csv", "Id\tName\n1\tCaf\xE9 \x80\n");
    ASSERT_EQ(reader.open(dir / "b.csv"), CsvReader::Opened::Ok);
    EXPECT_EQ(reader.encoding(), CsvEncoding::Windows1252);
    EXPECT_EQ(reader.separator(), '\t');
    ASSERT_TRUE(reader.next(row));
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields[1], "Café €");

    testing::writeFile(dir / "c.bin", std::string("PK\x03\x04\0\0binary", 12));
    CsvReader binary;
    EXPECT_EQ(binary.open(dir / "c.bin"), CsvReader::Opened::NotText);
    CsvReader missing;
    EXPECT_EQ(missing.open(dir / "none.csv"), CsvReader::Opened::CannotRead);
}

}  // namespace
}  // namespace nr4::interchange
