#ifndef SWORD1_SECTIONS_H
#define SWORD1_SECTIONS_H

#include "common/types.h"

namespace Sword1 {

enum { TOTAL_SECTIONS = 150 };

// The resource id of a section's script module; 0 for a section without
// scripts or a number past the table.
uint32 scriptListId(uint32 section);

} // End of namespace Sword1

#endif
