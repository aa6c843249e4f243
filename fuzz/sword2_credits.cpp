// Sword2's end credits text ("credits.clu") over arbitrary bytes: the
// first byte is the logo's height, the rest the file, read by the engine's
// own reader into the lines of the roll. Every line must fit the reader's
// line length, stand on the roll in order below its first line and above
// its end, and be one of the three kinds; nothing may read out of bounds.
//
// Seeds: SWORD2_SEEDS=<dir> fuzz_sword2_credits -runs=0

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "engines/sword2/credits.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"

namespace {

const int kFirstTop = 400;
const int kLineHeight = 25;

std::vector<uint8_t> seed(int logoHeight, const std::string &text) {
	std::vector<uint8_t> bytes(1, (uint8_t)logoHeight);
	bytes.insert(bytes.end(), text.begin(), text.end());
	return bytes;
}

void writeSeeds(const char *dir) {
	Sword2Fuzz::writeSeed(dir, "logo_and_roles", seed(40, "@\n\nTHE END\n\nDirector^Ann Smith\nArt^Bob\n\tMore^Art\n"));
	// Carriage returns, the dot of the game's character set, a role line
	// without a name, a line longer than the reader takes, no last newline.
	Sword2Fuzz::writeSeed(dir, "long_and_odd",
	                      seed(0, "Cast\r\n\r\n^Narrator\r\nA\xAA" "B\xAA" "C^D\r\n" + std::string(200, 'x') +
	                                  "\n@\n@^@\nlast"));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput in(data, size);
	const int logoHeight = in.frontByte();
	std::vector<byte> bytes = in.rest();
	// The reader takes the file as a stream from where it stands; the
	// input's bytes stand for it, in place of a file written and opened.
	Common::MemoryReadStream f(bytes.data(), (uint32)bytes.size());
	// One roll and one text for the process, emptied after each input: a
	// roll of tens of thousands of lines spent most of its time growing
	// the array anew.
	static Common::Array<char> text;
	static Common::Array<Sword2::CreditsLine> lines;
	const int end = Sword2::readCreditsText(f, logoHeight, text, lines);
	fuzzCheck(end >= kFirstTop);
	int lastTop = kFirstTop;
	for (uint i = 0; i < lines.size(); i++) {
		const Sword2::CreditsLine &line = lines[i];
		// Every line lies in the text, ended there.
		fuzzCheck(line.text >= text.begin() && line.text < text.end());
		const size_t length = strnlen(line.text, text.end() - line.text);
		fuzzCheck(line.text + length < text.end());
		fuzzCheck(length <= (size_t)Sword2::kCreditsLineLength);
		fuzzCheck(line.type == Sword2::kLineLeft || line.type == Sword2::kLineCentre || line.type == Sword2::kLineRight);
		fuzzCheck(line.height == kLineHeight || (line.height == logoHeight && !strcmp(line.text, "@")));
		fuzzCheck(line.top >= lastTop && line.top + line.height <= end + kLineHeight);
		fuzzCheck(!line.sprite && !line.freed);
		lastTop = line.top;
	}
	// Emptied, its storage kept for the next input.
	lines.resize(0);
	return 0;
}
