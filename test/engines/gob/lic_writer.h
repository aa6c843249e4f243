#ifndef TEST_ENGINES_GOB_LIC_WRITER_H
#define TEST_ENGINES_GOB_LIC_WRITER_H

// LIC track lists: version, block count and track count, 44 unread bytes,
// blocks of a length word and that many bytes, then 22-byte track entries
// (name, start and end frame).
//
//   GobFixture::LicFile lic;
//   lic.tracks = { { "ang1", 100, 850 } };
//   Bytes gobLic = GobFixture::writeLic(lic);

#include "test/engines/gob/stk_writer.h"

#include <string>
#include <vector>

namespace GobFixture {

struct LicTrack {
	std::string name;
	uint32 start = 0, end = 0;
};

struct LicFile {
	uint16 version = 3;
	// Each block's bytes; an empty one writes the length 0 that ends them.
	std::vector<Bytes> blocks;
	// Written instead of blocks.size() when set.
	int blockCountField = -1;
	std::vector<LicTrack> tracks;
};

Bytes writeLic(const LicFile &lic);

} // End of namespace GobFixture

#endif
