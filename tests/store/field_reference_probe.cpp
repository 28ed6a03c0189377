// Built by the tests with a field name given on the command line, never linked:
// a name the payer layout does not declare must stop the compile.
#include "store/payer_file.h"

#ifndef NR4_PROBED_FIELD
#error "NR4_PROBED_FIELD names the field to probe"
#endif

constexpr nr4::records::FieldRef probed = nr4::store::pyr(NR4_PROBED_FIELD);
static_assert(probed.index >= 0);
