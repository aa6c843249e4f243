#ifndef SWORD1_SECTIONS_H
#define SWORD1_SECTIONS_H

#include "common/types.h"

namespace Sword1 {

enum { SECTION_COUNT = 150 };

// The resource id of a section's script module; 0 for a section without
// scripts or a number past the table.
uint32 scriptListId(uint32 section);
// The resource id of a section's compacts; 0 for none.
uint32 compactListId(uint32 section);
// The resource id of a section's texts in a language (0 to 6); 0 for none.
uint32 textListId(uint32 section, uint32 language);

} // End of namespace Sword1

#endif
