#ifndef TEST_ENGINES_QUEEN_DOG_WRITER_H
#define TEST_ENGINES_QUEEN_DOG_WRITER_H

// A dialogue file (.DOG) from a struct (nothing here needs the test
// framework):
//
//   DogFile d;
//   d.levels = { { { 1, 0, 0, 0 }, { 10, -1, 0, 0 } } };  // level 1: nodes 0, 1
//   d.joe = { { 0, "Hi" }, { 10, "Bye" } };               // Joe's list starts at id 0
//   d.person = { { 1, "Hello" } };
//   std::vector<byte> bytes = dogBytes(d);                // with its 20-byte header
//
// Each level holds six nodes (head, value, game-state index and value);
// missing ones are zeros. A line's text is padded to four bytes; the
// offsets of the person's list, the second-time lines and the cutaway
// record count from the end of the header.

#include "common/types.h"

#include <string>
#include <vector>

namespace QueenFixture {

struct DogFile {
	struct Node {
		int16 head, value, stateIndex, stateValue;
	};
	struct Line {
		int16 id;
		std::string text;
	};

	std::vector<std::vector<Node> > levels;
	std::vector<Line> joe, person;
	int16 uniqueKey = 3;
	int16 voiceKey = 7;
	// The game state that the cutaway afterwards needs, and its name.
	int16 cutSlot = 0, cutValue = 1;
	std::string cutaway;
};

std::vector<byte> dogBytes(const DogFile &d);

} // namespace QueenFixture

#endif
