#ifndef TEST_ENGINES_SAGA_STRINGS_WRITER_H
#define TEST_ENGINES_SAGA_STRINGS_WRITER_H

// Writer of the Saga strings tables: 16-bit offsets, then the texts, each
// ending with a zero byte.
//
//   Bytes table = stringsTableBytes({ "Walk to", "Look at" }, false);

#include "test/engines/saga/resource_writer.h"

#include <string>
#include <vector>

namespace SagaFixture {

Bytes stringsTableBytes(const std::vector<std::string> &strings, bool bigEndian);

} // End of namespace SagaFixture

#endif
