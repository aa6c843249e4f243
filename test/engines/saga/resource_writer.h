#ifndef TEST_ENGINES_SAGA_RESOURCE_WRITER_H
#define TEST_ENGINES_SAGA_RESOURCE_WRITER_H

// Writers of the Saga resource files, a list of resources in and bytes out:
//
//   Bytes file = resourceFileBytes({ { 1, 2 }, {} }, false);  // little-endian table
//   Bytes mac = macBinaryBytes(file, { { "Midi", 3, song } });  // data fork + resource fork
//   std::string sum = headChecksum(file);                       // what detection hashes

#include "common/types.h"

#include <string>
#include <vector>

namespace SagaFixture {

typedef std::vector<byte> Bytes;

// The resources, then their table (offset, size) and the trailer (table
// offset, count), in the given byte order.
Bytes resourceFileBytes(const std::vector<Bytes> &resources, bool bigEndian);

struct MacResource {
	const char *type;
	int16 id;
	Bytes data;
};

// A MacBinary file: the data fork, then a resource fork holding the given
// resources (each type once, in first-seen order).
Bytes macBinaryBytes(const Bytes &dataFork, const std::vector<MacResource> &forkResources);

// The MD5 text of the first 5000 bytes, as detection computes it.
std::string headChecksum(const Bytes &file);

} // End of namespace SagaFixture

#endif
