/*
 * Turns a recipient record into the text shown for the highlighted row and hands deletions to
 * storeRecipient. recipientFacts builds the address block and the six box strings from one record,
 * and factCaptions returns its captions in the same order, so item i of one labels item i of the
 * other. removeRecipient works through the recipient file's own buffer, which it fills before the
 * store runs.
 */
#include "maintenance/recipient_list.h"
#include "maintenance/recipient_texts.h"

#include "maintenance/recipient_form.h"
#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/recipient_file.h"

namespace nr4::maintenance {
namespace {

using records::Record;
using shell::Text;

constexpr std::size_t blockWidth = 35;

constexpr const auto& captions = recipientBoxCaptions;

std::string clipped(std::string_view s) { return std::string(text::trimRight(s)); }

bool blank(std::string_view s) { return text::trimRight(s).find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

AddressBlock recipientAddressBlock(const Record& r)
{
    AddressBlock lines;
    std::size_t n = 0;
    for (const records::FieldRef name :
         {store::emp("NAME_01"), store::emp("NAME_02"), store::emp("ADDR_01"), store::emp("ADDR_02")}) {
        if (!blank(r.text(name)))
            lines[n++] = std::string(r.text(name));
    }
    // Four lines at most above: the city line always has a place.
    if (!blank(r.text(store::emp("CITY"))))
        lines[n] = std::string(r.text(store::emp("CITY")));
    // Extends the slot the city was put in: "Ottawa", "ON" and "K1A 0B1" make "Ottawa  ON  K1A
    // 0B1". For the outside code the city stands alone.
    if (clipped(r.text(store::emp("PROV"))) != store::outsideCode)
        lines[n] = clipped(lines[n]) + "  " + std::string(r.text(store::emp("PROV"))) + "  "
            + std::string(r.text(store::emp("PCODE")));
    // The cut comes before the trim, so a line cut just after a space does not end in that space.
    for (auto& line : lines)
        line = clipped(std::string(text::firstCharacters(line, blockWidth)));
    return lines;
}

RecipientFacts recipientFacts(const Record* r, Language language)
{
    RecipientFacts facts;
    if (!r)
        return facts;
    facts.address = recipientAddressBlock(*r);
    // Must stay in the order of recipientBoxCaptions, as captions and values are matched by
    // position alone.
    records::FieldRef fields[]
        = {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX18_EXEMPTCODE"),
           store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD"), store::emp("BOX28_EXEMPTCODE")};
    for (std::size_t i = 0; i < facts.boxes.size(); ++i) {
        const int field = r->field(fields[i]);
        facts.boxes[i] = r->def().field(field).type == records::FieldType::Decimal
            ? r->money(field).format(true, language)
            : std::string(r->text(field));
    }
    return facts;
}

std::array<std::string, 6> factCaptions(Language language)
{
    std::array<std::string, 6> out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = captions[i].in(language);
    return out;
}

records::Result removeRecipient(store::FileSet& files, const Record& listed, std::int64_t payerId,
                                records::Result& counted)
{
    // storeRecipient acts on the file's buffer, so the listed record has to be there first;
    // whatever the buffer held is overwritten.
    files.record(store::FileId::Recipient) = listed;
    return storeRecipient(files, RecipientStore::Remove, payerId, counted);
}

}  // namespace nr4::maintenance
