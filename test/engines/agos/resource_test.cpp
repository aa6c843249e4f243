// The packer of the Amiga and Atari ST releases and the two icon encodings.

#include <gtest/gtest.h>

#include "engines/agos/agos.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/icon_writer.h"

#include <vector>

using namespace AGOSFixture;

namespace {

// Unpacks a file into a buffer of the size the file itself states; ok receives the unpacker's
// verdict.
std::vector<uint8_t> unpacked(const std::vector<uint8_t> &file, bool *ok) {
	// A guard byte on each side shows writes outside the output.
	const uint32_t size = AGOS::crunchedUnpackedSize(file.data(), (uint32)file.size());
	std::vector<uint8_t> out(size + 2, 0xEE);
	*ok = AGOS::unpackCrunched(file.data(), out.data() + 1, (uint32)file.size());
	// Checked on every call, so the damaged files below are held to it as well, though their
	// output is ignored.
	EXPECT_EQ(0xEE, out.front());
	EXPECT_EQ(0xEE, out.back());
	return std::vector<uint8_t>(out.begin() + 1, out.end() - 1);
}

TEST(AgosCrunchTest, PackedDataOfEveryCodeUnpacksToTheOriginal) {
	std::vector<uint8_t> mixed;
	// Each byte is 7 or 8 above the one before, modulo 256, so these 300 hold no run of equal
	// bytes; the 'A's after them supply one.
	for (int i = 0; i < 300; i++)
		mixed.push_back((uint8_t)(i * 7 + (i / 50)));
	mixed.insert(mixed.end(), 40, 'A');
	mixed.insert(mixed.end(), mixed.begin() + 10, mixed.begin() + 13);
	mixed.insert(mixed.end(), mixed.begin() + 100, mixed.begin() + 104);
	mixed.insert(mixed.end(), mixed.begin() + 3, mixed.begin() + 5);
	struct Case {
		const char *name;
		std::vector<uint8_t> data;
	} cases[] = {
		{ "one byte", { 0x42 } },
		{ "eight literals", { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ "a long literal run", std::vector<uint8_t>(mixed.begin(), mixed.begin() + 270) },
		{ "runs and copies", mixed },
		{ "one colour", std::vector<uint8_t>(1000, 0) },
	};
	for (const Case &c : cases) {
		const std::vector<uint8_t> file = crunch(c.data);
		// Starts as the opposite of the expected result, so the value tested has to come from the
		// unpacker.
		bool ok = false;
		EXPECT_EQ(c.data, unpacked(file, &ok)) << c.name;
		EXPECT_TRUE(ok) << c.name;
	}
}

TEST(AgosCrunchTest, HandBuiltCodesOverlapAndRepeatBytes) {
	// Written downwards: c b a, then two copies of the byte above each.
	const std::vector<uint8_t> file = CrunchWriter().literals({ 'c', 'b', 'a' }).copy(2, 1).finish(5);
	bool ok = false;
	// The output fills from its end: 'c', 'b' and 'a' go to 4, 3 and 2. The copy then puts 'a' at
	// 1 and reads that new byte again for 0, which works only when it goes byte by byte.
	EXPECT_EQ(std::vector<uint8_t>({ 'a', 'a', 'a', 'b', 'c' }), unpacked(file, &ok));
	EXPECT_TRUE(ok);
}

TEST(AgosCrunchTest, DamagedDataFailsWithoutTouchingMemoryOutsideTheOutput) {
	// Each code stream breaks one limit: a distance of 5 with one byte written, a copy with
	// nothing written yet, four literals for two places, two literals for forty.
	struct Case {
		const char *name;
		std::vector<uint8_t> file;
	} cases[] = {
		{ "copy from beyond the end", CrunchWriter().literals({ 'x' }).copy(2, 5).finish(3) },
		{ "copy at the very end", CrunchWriter().copy(2, 1).finish(2) },
		{ "run longer than the space left", CrunchWriter().literals({ 1, 2, 3, 4 }).finish(2) },
		{ "input runs out", CrunchWriter().literals({ 1, 2 }).finish(40) },
		{ "shorter than its trailer", { 0, 0, 0, 1, 0 } },
	};
	for (const Case &c : cases) {
		bool ok = true;
		unpacked(c.file, &ok);
		EXPECT_FALSE(ok) << c.name;
	}
}

TEST(AgosIconTest, PlanarIconsDrawTheirColoursOverTheTransparentOnes) {
	std::vector<uint8_t> pixels(24 * 24, 0);
	// The diagonal runs through colours 1 to 15 and row 5 is solid 15, so every plane is used and
	// there is also a run to pack.
	for (int i = 0; i < 24; i++) {
		pixels[i * 24 + i] = (uint8_t)(1 + i % 15);
		pixels[5 * 24 + i] = 15;
	}
	pixels[23 * 24 + 0] = 8;
	const std::vector<uint8_t> planes = iconPlanes(pixels);
	const std::vector<uint8_t> packed = packIconPlanes(planes);
	// Packing has to save something here, or the packed pass would prove little about runs.
	ASSERT_LT(packed.size(), planes.size());
	for (bool isPacked : { false, true }) {
		const std::vector<uint8_t> &src = isPacked ? packed : planes;
		// Wider than the icon, so the six columns to its right show any write past an icon row.
		const int pitch = 30;
		std::vector<uint8_t> screen(pitch * 24, 0x77);
		AGOS::decodeIconPlanes(screen.data(), src.data(), (uint32)src.size(), pitch, 0xE0, isPacked);
		for (int y = 0; y < 24; y++) {
			for (int x = 0; x < pitch; x++) {
				const uint8_t colour = x < 24 ? pixels[y * 24 + x] : 0;
				// The base is ORed into each colour: 5 becomes 0xE5, while colour 0 leaves the
				// 0x77 below it.
				EXPECT_EQ(colour ? (0xE0 | colour) : 0x77, screen[y * pitch + x]) << isPacked << " " << x << "," << y;
			}
		}
	}
}

TEST(AgosIconTest, TruncatedIconsDrawOnlyWhatTheyHold) {
	std::vector<uint8_t> pixels(24 * 24, 3);
	const std::vector<uint8_t> packed = packIconPlanes(iconPlanes(pixels));
	std::vector<uint8_t> screen(24 * 24, 0);
	// One control byte and a partial group: nothing past the source is read.
	AGOS::decodeIconPlanes(screen.data(), packed.data(), 2, 24, 0, true);
	AGOS::decodeIconPlanes(screen.data(), packed.data(), 0, 24, 0, false);

	std::vector<uint8_t> tall(4 * 6, 0);
	for (size_t i = 0; i < tall.size(); i++)
		tall[i] = (uint8_t)(i % 16);
	// The height counts pairs of rows, so 3 stands for the 6 rows of tall.
	const std::vector<uint8_t> nibbles = nibbleIcon(tall, 4, 3);
	std::vector<uint8_t> out(4 * 6, 0xAA);
	// The source is cut to 5 bytes, whatever length nibbles has.
	AGOS::decodeNibbleIcon(out.data(), nibbles.data(), 5, 4, 3, 0x10, 4);
	// Only the first column's three bytes were there.
	for (int y = 0; y < 6; y++) {
		// The first column holds 0, 4, 8, 12, 0, 4: rows 0 and 4 are transparent and keep 0xAA,
		// row 1 becomes 0x14.
		EXPECT_EQ(tall[y * 4] ? (0x10 | tall[y * 4]) : 0xAA, out[y * 4]) << y;
		EXPECT_EQ(0xAA, out[y * 4 + 1]) << y;
	}
}

TEST(AgosIconTest, NibbleIconsFillColumnsTwoRowsAtATime) {
	const int width = 3, height = 2;
	// Four rows of three pixels, with a transparent one in each of the first three rows.
	std::vector<uint8_t> pixels = { 1, 0, 3, 4, 5, 0, 7, 8, 9, 0, 11, 12 };
	std::vector<uint8_t> screen(5 * 4, 0x55);
	const std::vector<uint8_t> src = nibbleIcon(pixels, width, height);
	AGOS::decodeNibbleIcon(screen.data(), src.data(), (uint32)src.size(), width, height, 0x20, 5);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 5; x++) {
			const uint8_t colour = x < width ? pixels[y * width + x] : 0;
			// Columns 3 and 4 lie beyond the icon and must keep 0x55, as must the transparent
			// pixels.
			EXPECT_EQ(colour ? (0x20 | colour) : 0x55, screen[y * 5 + x]) << x << "," << y;
		}
	}
	// A repeat that runs past the last column stops there.
	std::vector<uint8_t> small(2 * 2, 0);
	const uint8_t repeat[] = { 0x80, 0x11 };
	// The icon is two columns of two rows, and 0x11 carries colour 1 for both rows of a column.
	// Two columns use up the four bytes of small, so a third would land outside it.
	AGOS::decodeNibbleIcon(small.data(), repeat, 2, 2, 1, 0, 2);
	EXPECT_EQ(std::vector<uint8_t>({ 1, 1, 1, 1 }), small);
}

} // namespace
