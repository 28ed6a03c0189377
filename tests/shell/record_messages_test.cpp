/*
 * These tests make the users file and its record buffer refuse input, then turn each refusal into
 * the words shown on screen. The failure's message number and values go to recordMessage together
 * with one language's table, and the exact text is compared. Each test opens its own file set in a
 * temporary start-up directory, so no operator carries over from one test to the next.
 */
#include "shell/messages.h"
#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/users_file.h"

#include <gtest/gtest.h>

namespace nr4::shell {
namespace {

// What a user sees when the record files refuse something, in both languages.
TEST(RecordMessages, ADuplicateOperatorShowsTheKeyInEitherLanguage)
{
    testing::TempDir startup;
    store::FileNames names;
    names.programDir = startup.path();
    store::FileSet files([names] { return names; });
    ASSERT_TRUE(files.open(store::FileId::Users));
    auto& users = files.file(store::FileId::Users);
    // The two spellings differ only in case and accents, which the name key does not tell apart.
    // "Louise Côté" is stored and the loop goes on; "LOUISE COTE" is refused, so the checks below
    // run and the test returns. Reaching FAIL means both were accepted.
    for (const char* name : {"Louise Côté", "LOUISE COTE"}) {
        ASSERT_TRUE(users.prime());
        ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), name));
        const auto result = users.insert();
        if (result)
            continue;
        const auto en = recordMessage(messageTable(Language::English), result.message(), result.failure().values);
        EXPECT_EQ(en.title, "Duplicate Key Error");
        EXPECT_EQ(en.text, "Adding this record creates a duplicate entry for the key: USR:KeyUserName");
        const auto fr = recordMessage(messageTable(Language::French), result.message(), result.failure().values);
        EXPECT_EQ(fr.title, "Erreur clé en double");
        EXPECT_EQ(fr.text, "L'ajout de cet enregistrement crée une entrée en double pour la clé: USR:KeyUserName");
        // The refused record is still pending from prime(), so the insert is given up before the
        // file set goes away.
        users.abandonInsert();
        return;
    }
    FAIL() << "the second operator was not refused";
}

TEST(RecordMessages, ARefusedFieldValueNamesTheField)
{
    testing::TempDir startup;
    store::FileNames names;
    names.programDir = startup.path();
    store::FileSet files([names] { return names; });
    ASSERT_TRUE(files.open(store::FileId::Users));
    auto& r = files.record(store::FileId::Users);
    // 36 characters is one more than the 35 the message quotes as the limit.
    const auto tooLong = r.setText(store::usr("USERNAME"), std::string(36, 'a'));
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(recordMessage(messageTable(Language::English), tooLong.message(), tooLong.failure().values).text,
              "The value of Operator is too long: it can hold at most 35 characters.");
    // Only the Ω has no place in the field's character set, and the message has to quote that one
    // character rather than the whole value.
    const auto foreign = r.setText(store::usr("USERNAME"), "Ωmega");
    ASSERT_FALSE(foreign);
    EXPECT_EQ(recordMessage(messageTable(Language::French), foreign.message(), foreign.failure().values).text,
              "La valeur de Opérateur contient le caractère 'Ω', qui ne peut pas être enregistré.");
    EXPECT_EQ(r.text(store::usr("USERNAME")), "") << "a refused value leaves the field as it was";
}

}  // namespace
}  // namespace nr4::shell
