#include "graphics/fonts/bdf.h"

#include "common/stream.h"
#include "graphics/font.h"
#include "test/support/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Graphics::LoadedFontData;
using Graphics::NewFont;

struct Stream {
	std::string text;
	Common::MemoryReadStream stream;
	explicit Stream(const std::string &t) : text(t), stream(reinterpret_cast<const byte *>(text.data()), text.size()) {}
};

// A BDF text with the given header lines and glyphs.
struct Glyph {
	int code;
	int dwidth;
	int w, h, x, y;
	std::vector<std::string> rows;
};

std::string bdf(const std::string &header, const std::vector<Glyph> &glyphs) {
	std::string out = "STARTFONT 2.1\nCOMMENT made in the test\n" + header;
	out += "CHARS " + std::to_string(glyphs.size()) + "\n";
	for (const Glyph &g : glyphs) {
		out += "STARTCHAR g" + std::to_string(g.code) + "\n";
		out += "ENCODING " + std::to_string(g.code) + "\n";
		out += "DWIDTH " + std::to_string(g.dwidth) + " 0\n";
		out += "BBX " + std::to_string(g.w) + " " + std::to_string(g.h) + " " + std::to_string(g.x) + " " + std::to_string(g.y) + "\n";
		out += "BITMAP\n";
		for (const std::string &r : g.rows)
			out += r + "\n";
		out += "ENDCHAR\n";
	}
	return out + "ENDFONT\n";
}

const char kHeader[] = "FONT -test-fixed\nCOPYRIGHT \"Public domain\"\nFONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 1\n";

std::vector<Glyph> fixedGlyphs() {
	return {
		{65, 6, 6, 4, 0, -1, {"3C", "44", "7C", "44"}},
		{66, 6, 6, 4, 0, -1, {"78", "7C", "44", "78"}},
	};
}

LoadedFontData *load(const std::string &text) {
	Stream s(text);
	return Graphics::readBdfFont(s.stream);
}

TEST(Bdf, FixedFontDropsRegularTables) {
	LoadedFontData *data = load(bdf(kHeader, fixedGlyphs()));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->maxwidth, 6);
	EXPECT_EQ(data->height, 4);
	EXPECT_EQ(data->ascent, 3);
	EXPECT_EQ(data->firstcode, 65);
	EXPECT_EQ(data->count, 2);
	EXPECT_EQ(data->defaultcode, 65);
	EXPECT_EQ(data->bitscount, 8);
	EXPECT_STREQ(data->facename, "-test-fixed");
	EXPECT_STREQ(data->notice, "Public domain");
	// Glyphs equal to the font box, all maxwidth wide, one after another.
	EXPECT_EQ(data->offsets, nullptr);
	EXPECT_EQ(data->widths, nullptr);
	EXPECT_EQ(data->boxes, nullptr);
	// Boxes of 8 pixels or less keep their byte in the high half.
	EXPECT_EQ(data->bits[0], 0x3C00);
	EXPECT_EQ(data->bits[4], 0x7800);
	Graphics::releaseLoadedFontData(data);
	Graphics::releaseLoadedFontData(0);
}

TEST(Bdf, ProportionalFontKeepsTables) {
	std::vector<Glyph> glyphs = {
		{32, 3, 1, 1, 0, 0, {"00"}},
		{40, 7, 10, 2, 1, 0, {"3C00", "FFC0"}},   // wide box: four digits
		{36, 5, 6, 3, 0, 1, {"3C", "3C", "3C"}},
	};
	LoadedFontData *data = load(bdf("FONTBOUNDINGBOX 10 4 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 1\nDEFAULT_CHAR 300\n", glyphs));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->firstcode, 32);
	EXPECT_EQ(data->count, 9);
	EXPECT_EQ(data->defaultcode, 32);        // outside the codes present
	EXPECT_EQ(data->maxwidth, 7);
	ASSERT_NE(data->offsets, nullptr);
	ASSERT_NE(data->widths, nullptr);
	ASSERT_NE(data->boxes, nullptr);
	EXPECT_EQ(data->widths[40 - 32], 7);
	EXPECT_EQ(data->widths[33 - 32], 3);      // missing codes take the default's glyph
	EXPECT_EQ(data->offsets[33 - 32], data->offsets[0]);
	EXPECT_EQ(data->bits[data->offsets[40 - 32]], 0x3C00);
	EXPECT_EQ(data->bits[data->offsets[36 - 32]], 0x3C00);
	EXPECT_EQ(data->boxes[36 - 32].y, 1);
	EXPECT_EQ(data->bitscount, 1 + 2 + 3);   // shrunk to the words used

	NewFont font(Graphics::FontDescription{"", data->maxwidth, data->height, 10, 4, 0, -1, 3, data->firstcode, data->count,
	                                        data->bits, data->offsets, data->widths, data->boxes, data->defaultcode, data->bitscount});
	EXPECT_EQ(font.getCharWidth('$'), 5);
	EXPECT_EQ(font.getCharWidth('%'), 3);    // no glyph of its own
	EXPECT_EQ(font.getCharWidth('z'), 3);    // outside the tables
	Graphics::releaseLoadedFontData(data);
}

// The BDF text of these glyphs with a CHARS line that claims another count.
std::string claimingChars(const std::string &header, const std::vector<Glyph> &glyphs, long long claimed) {
	std::string text = bdf(header, glyphs);
	const std::string real = "CHARS " + std::to_string(glyphs.size()) + "\n";
	text.replace(text.find(real), real.size(), "CHARS " + std::to_string(claimed) + "\n");
	return text;
}

// A BDF text whose CHARS line claims fewer glyphs than it holds.
std::string understated(int claimed, int glyphCount) {
	std::vector<Glyph> glyphs;
	for (int i = 0; i < glyphCount; ++i)
		glyphs.push_back({65 + i, 6, 6, 4, 0, -1, {"FC", "84", "84", "FC"}});
	return claimingChars(kHeader, glyphs, claimed);
}

TEST(Bdf, HeaderProblems) {
	struct Case {
		std::string text;
	};
	const std::vector<std::string> failing = {
		bdf("FONTBOUNDINGBOX 6 4 0 -1\nFONT_DESCENT 1\n", fixedGlyphs()),               // no ascent
		bdf("FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 3\n", fixedGlyphs()),                // no descent
		bdf(kHeader, {{300, 6, 6, 4, 0, -1, {"00", "00", "00", "00"}}}),                   // no code 0..255
		bdf("FONTBOUNDINGBOX 6 4\nFONT_ASCENT 3\nFONT_DESCENT 1\n", fixedGlyphs()),     // bad box
		bdf(kHeader + std::string("DEFAULT_CHAR x\n"), fixedGlyphs()),
		std::string(kHeader) + "CHARS 1\nSTARTCHAR a\nENCODING 65\n",                   // no ENDFONT
		bdf(kHeader, {{65, 6, 6, 4, 0, -1, {"3C", "44"}}}).substr(0, 150),             // cut in the glyph rows
		bdf(kHeader, {{65, 6, 17, 4, 0, -1, {"3C", "44", "7C", "44"}}}),                 // wider than a word
		bdf(kHeader, {{65, 20, 6, 4, 0, -1, {"3C", "44", "7C", "44"}}}),                 // advance beyond 17
		bdf(kHeader, {{65, 6, 6, -4, 0, -1, {}}}),                                        // negative height
		bdf("FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 1\nCHARS 1\n", {}) , // no glyph at all
		understated(-1000, 2),                                                          // a count below the spare room
		"",
	};
	for (size_t i = 0; i < failing.size(); ++i)
		EXPECT_EQ(load(failing[i]), nullptr) << i;
}

// The header's metrics are taken as the file gives them: a font taller than
// usual, or with a box taller than its glyphs, still loads.
TEST(Bdf, LargeMetricsAreTakenAsGiven) {
	struct Case {
		const char *header;
		int ascent, height, fontboxh;
	};
	const Case cases[] = {
		{"FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 300\nFONT_DESCENT 1\n", 300, 301, 4},
		{"FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 300\n", 3, 303, 4},
		{"FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 256\nFONT_DESCENT 256\n", 256, 512, 4},
		{"FONTBOUNDINGBOX 6 300 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 1\n", 3, 4, 300},
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		LoadedFontData *data = load(bdf(c.header, fixedGlyphs()));
		const std::string messages = testing::internal::GetCapturedStderr();
		ASSERT_NE(data, nullptr) << c.header << messages;
		EXPECT_EQ(data->ascent, c.ascent) << c.header;
		EXPECT_EQ(data->height, c.height) << c.header;
		EXPECT_EQ(data->fontboxh, c.fontboxh) << c.header;
		EXPECT_EQ(data->bits[0], 0x3C00) << c.header;
		EXPECT_EQ(messages.find("FONTBOUNDINGBOX"), std::string::npos) << messages;
		Graphics::releaseLoadedFontData(data);
	}
}

// Metrics (the height among them) that a cache file's 16-bit fields cannot
// hold, and whose sums would overflow, are refused with the line that gave
// them.
TEST(Bdf, MetricsBeyondSixteenBitsAreRefused) {
	struct Case {
		const char *header;
		const char *message;
	};
	const Case cases[] = {
		{"FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 2147483647\nFONT_DESCENT 1\n", "Error: bad 'FONT_ASCENT'"},
		{"FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 32768\n", "Error: bad 'FONT_DESCENT'"},
		{"FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 32000\nFONT_DESCENT 1000\n", "Error: bad 'FONT_DESCENT'"},
		{"FONTBOUNDINGBOX 6 4 -2147483648 -1\nFONT_ASCENT 3\nFONT_DESCENT 1\n", "Error: bad 'FONTBOUNDINGBOX'"},
		{"FONTBOUNDINGBOX 2147483647 4 0 -1\nFONT_ASCENT 3\nFONT_DESCENT 1\n", "Error: bad 'FONTBOUNDINGBOX'"},
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		LoadedFontData *data = load(bdf(c.header, fixedGlyphs()));
		const std::string messages = testing::internal::GetCapturedStderr();
		EXPECT_EQ(data, nullptr) << c.header;
		EXPECT_NE(messages.find(c.message), std::string::npos) << c.header << messages;
		Graphics::releaseLoadedFontData(data);
	}
	// The largest value the cache holds still loads.
	LoadedFontData *data = load(bdf("FONTBOUNDINGBOX 6 4 0 -1\nFONT_ASCENT 32766\nFONT_DESCENT 1\n", fixedGlyphs()));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->height, 32767);
	Graphics::releaseLoadedFontData(data);
}

TEST(Bdf, GlyphEdgeCases) {
	// A duplicate code warns and keeps the first glyph; a code beyond 255 is
	// skipped in both passes; ENDCHAR may come early.
	std::vector<Glyph> glyphs = fixedGlyphs();
	glyphs.push_back({65, 6, 6, 4, 0, -1, {"FC", "FC", "FC", "FC"}});
	glyphs.push_back({300, 6, 6, 4, 0, -1, {"FC", "FC", "FC", "FC"}});
	glyphs.push_back({67, 6, 6, 4, 0, -1, {"FC"}});
	LoadedFontData *data = load(bdf(kHeader, glyphs));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->count, 3);
	EXPECT_EQ(data->bits[0], 0x3C00);
	EXPECT_EQ(data->bits[8], 0xFC00);
	EXPECT_EQ(data->bits[9], 0);             // rows after an early ENDCHAR stay clear
	Graphics::releaseLoadedFontData(data);
}

TEST(Bdf, AGlyphWithoutABoxLineIsAnEmptyGlyphOfItsAdvance) {
	// Its box stays unset (-1 wide, -1 high): it has no rows to read, its
	// row lines are ignored like any other line, and the font still loads.
	std::string text = bdf(kHeader, {{65, 6, 6, 4, 0, -1, {"3C", "44", "7C", "44"}}});
	text.replace(text.find("ENDFONT\n"), 8,
	             "STARTCHAR nobox\nENCODING 66\nDWIDTH 4 0\nBITMAP\nFC\nFC\nENDCHAR\n"
	             "STARTCHAR C\nENCODING 67\nDWIDTH 6 0\nBBX 6 4 0 -1\nBITMAP\n78\n7C\n44\n78\nENDCHAR\nENDFONT\n");
	text.replace(text.find("CHARS 1\n"), 8, "CHARS 3\n");
	testing::internal::CaptureStderr();
	Stream s(text);
	NewFont *font = NewFont::createFromBdf(s.stream);
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_NE(font, nullptr) << err;
	EXPECT_EQ(err.find("BBX"), std::string::npos) << err;
	EXPECT_EQ(font->getCharWidth('A'), 6);
	EXPECT_EQ(font->getCharWidth('B'), 4);
	EXPECT_EQ(font->getCharWidth('C'), 6);

	TestSupport::Canvas canvas(20, 6);
	font->drawChar(&canvas.s, 'B', 0, 0, 1);
	EXPECT_EQ(canvas.count(), 0);            // nothing to draw
	font->drawChar(&canvas.s, 'C', 0, 0, 1);
	EXPECT_EQ(canvas.row(0), ".####...............");   // the glyph after it is whole
	delete font;
}

TEST(Bdf, RowBufferSizedFromTheHeader) {
	// Room for one glyph of four words: a second one still fits the spare
	// words behind the rows and only warns.
	testing::internal::CaptureStderr();
	LoadedFontData *data = load(understated(1, 2));
	std::string messages = testing::internal::GetCapturedStderr();
	ASSERT_NE(data, nullptr);
	EXPECT_NE(messages.find("Warning: DWIDTH spec > max FONTBOUNDINGBOX"), std::string::npos) << messages;
	EXPECT_EQ(data->bitscount, 8);
	EXPECT_EQ(data->bits[4], 0xFC00);
	EXPECT_EQ(data->bits[7], 0xFC00);
	Graphics::releaseLoadedFontData(data);

	// Forty glyphs overrun the spare words: the load fails.
	testing::internal::CaptureStderr();
	EXPECT_EQ(load(understated(1, 40)), nullptr);
	messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(messages.find("Error: Not enough bits initially allocated"), std::string::npos) << messages;
	EXPECT_NE(messages.find("Error reading font bitmaps"), std::string::npos) << messages;

	// A duplicate names its code in decimal and in hexadecimal.
	std::vector<Glyph> glyphs = fixedGlyphs();
	glyphs.push_back(glyphs[1]);
	testing::internal::CaptureStderr();
	data = load(bdf(kHeader, glyphs));
	messages = testing::internal::GetCapturedStderr();
	ASSERT_NE(data, nullptr);
	EXPECT_NE(messages.find("Error: duplicate encoding for character 66 (0x42), ignoring duplicate"), std::string::npos)
	    << messages;
	Graphics::releaseLoadedFontData(data);

	testing::internal::CaptureStderr();
	EXPECT_EQ(load(bdf("FONTBOUNDINGBOX 6 4 0 -1\nFONT_DESCENT 1\n", fixedGlyphs())), nullptr);
	messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(messages.find("Error: Invalid BDF file, requires FONT_ASCENT/FONT_DESCENT/ENCODING"), std::string::npos)
	    << messages;
	EXPECT_NE(messages.find("Error reading font header"), std::string::npos) << messages;
}

// A CHARS line below zero sizes the rows from the spare words alone: a
// small font still fits them and loads with the DWIDTH warning; a count so
// far below zero that no row buffer can be sized is the allocation failure.
TEST(Bdf, ANegativeCharacterCountSizesTheRowsFromTheSpareWords) {
	testing::internal::CaptureStderr();
	LoadedFontData *data = load(understated(-1, 2));
	std::string messages = testing::internal::GetCapturedStderr();
	ASSERT_NE(data, nullptr) << messages;
	EXPECT_NE(messages.find("Warning: DWIDTH spec > max FONTBOUNDINGBOX"), std::string::npos) << messages;
	EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
	EXPECT_EQ(data->bitscount, 8);
	EXPECT_EQ(data->bits[0], 0xFC00);
	EXPECT_EQ(data->bits[5], 0x8400);
	Graphics::releaseLoadedFontData(data);

	testing::internal::CaptureStderr();
	EXPECT_EQ(load(understated(-1000, 2)), nullptr);
	messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(messages.find("Error: no memory for font load"), std::string::npos) << messages;
	EXPECT_EQ(messages.find("Error: bad 'CHARS'"), std::string::npos) << messages;
}

// Fonts made for many scripts count every glyph in CHARS, also the ones
// beyond code 255 that are skipped: the row buffer sized from that count is
// large, but such a font loads with the glyphs of codes 0 to 255 and gives
// the unused rows back.
TEST(Bdf, FontCountingManyGlyphsBeyondTheCodesReadLoads) {
	struct Case {
		int claimed;       // the CHARS line
		const char *box;   // FONTBOUNDINGBOX
	};
	const Case cases[] = {
		{5000, "8 16 0 -2"},    // 80,000 words claimed
		{20000, "6 4 0 -1"},    // 80,000 words claimed
		{57000, "16 16 0 -2"},  // 912,000 words claimed
		{70000, "16 16 0 -2"},  // more glyphs than 16 bits count
		// Some 7 x 10^13 words claimed: the rows are sized to what codes 0
		// to 255 can use, not to the claim.
		{2147483647, "16 32767 0 -2"},
	};
	for (const Case &c : cases) {
		std::vector<Glyph> glyphs = {
			{65, 6, 6, 4, 0, -1, {"3C", "44", "7C", "44"}},
			{66, 6, 6, 4, 0, -1, {"78", "7C", "44", "78"}},
			{0x4E00, 6, 6, 4, 0, -1, {"FC", "FC", "FC", "FC"}},   // beyond 255: skipped
		};
		const std::string text =
		    claimingChars(std::string("FONTBOUNDINGBOX ") + c.box + "\nFONT_ASCENT 3\nFONT_DESCENT 1\n", glyphs, c.claimed);

		testing::internal::CaptureStderr();
		LoadedFontData *data = load(text);
		const std::string messages = testing::internal::GetCapturedStderr();
		ASSERT_NE(data, nullptr) << c.claimed << " " << messages;
		EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
		EXPECT_EQ(data->firstcode, 65) << c.claimed;
		EXPECT_EQ(data->count, 2) << c.claimed;
		EXPECT_EQ(data->bitscount, 8) << c.claimed;    // shrunk to the rows used
		EXPECT_EQ(data->bits[0], 0x3C00) << c.claimed;
		EXPECT_EQ(data->bits[4], 0x7800) << c.claimed;
		Graphics::releaseLoadedFontData(data);
	}
}

TEST(Bdf, LineReading) {
	Stream s("\r\nCOMMENT skipped\n\nabc\r\n" + std::string(300, 'x') + "\nlast");
	char buffer[256];
	ASSERT_TRUE(Graphics::readBdfLine(s.stream, buffer));
	EXPECT_STREQ(buffer, "abc");
	ASSERT_TRUE(Graphics::readBdfLine(s.stream, buffer));
	EXPECT_EQ(strlen(buffer), 255u);
	ASSERT_TRUE(Graphics::readBdfLine(s.stream, buffer));
	EXPECT_EQ(strlen(buffer), 44u);         // the byte at the cut is lost
	ASSERT_TRUE(Graphics::readBdfLine(s.stream, buffer));
	EXPECT_STREQ(buffer, "last");
	EXPECT_FALSE(Graphics::readBdfLine(s.stream, buffer));
}

TEST(Bdf, HexRows) {
	struct Case { const char *text; uint16 value; };
	const Case cases[] = {{"3C", 0x3C}, {"3C00", 0x3C00}, {"ffC0", 0xFFC0}, {"12345", 0x2345}, {"1z", 0x10}, {"", 0}};
	for (const Case &c : cases)
		EXPECT_EQ(Graphics::parseHexRow(c.text), c.value) << c.text;
}

struct VectorWriteStream : public Common::WriteStream {
	std::vector<byte> data;
	uint32 write(const void *p, uint32 n) override {
		data.insert(data.end(), static_cast<const byte *>(p), static_cast<const byte *>(p) + n);
		return n;
	}
};

std::vector<byte> cacheOf(const NewFont &font) {
	VectorWriteStream out;
	EXPECT_TRUE(NewFont::writeCache(font, out));
	return out.data;
}

TEST(FontCache, RoundTrip) {
	std::vector<Glyph> glyphs = {
		{32, 3, 1, 1, 0, 0, {"00"}},
		{40, 7, 10, 2, 1, -3, {"3C00", "FFC0"}},
	};
	Stream s(bdf("FONTBOUNDINGBOX 10 4 0 -3\nFONT_ASCENT 3\nFONT_DESCENT 1\n", glyphs));
	NewFont *font = NewFont::createFromBdf(s.stream);
	ASSERT_NE(font, nullptr);
	const std::vector<byte> cache = cacheOf(*font);
	// Header: maxwidth 7, height 4, box 10 4 0 -3, big-endian.
	ASSERT_GE(cache.size(), 24u);
	EXPECT_EQ(cache[1], 7);
	EXPECT_EQ(cache[10], 0xFF);
	EXPECT_EQ(cache[11], 0xFD);

	Common::MemoryReadStream in(cache.data(), cache.size());
	NewFont *copy = NewFont::createFromCache(in);
	ASSERT_NE(copy, nullptr);
	const Graphics::FontDescription &a = font->getDescription(), &b = copy->getDescription();
	EXPECT_EQ(b.fontboxy, -3);
	EXPECT_EQ(b.bitscount, a.bitscount);
	EXPECT_EQ(b.count, a.count);
	EXPECT_EQ(b.defaultcode, a.defaultcode);
	for (int c = 0; c < 256; ++c)
		EXPECT_EQ(copy->getCharWidth(c), font->getCharWidth(c)) << c;
	// Both draw the same pixels.
	TestSupport::Canvas one(20, 8), two(20, 8);
	font->drawString(&one.s, "( (", 0, 0, 20, 1);
	copy->drawString(&two.s, "( (", 0, 0, 20, 1);
	EXPECT_GT(one.count(), 0);
	for (int y = 0; y < 8; ++y)
		EXPECT_EQ(one.row(y), two.row(y));
	delete copy;
	delete font;
}

TEST(FontCache, AFileThatCannotBeOpenedIsReported) {
	Stream s(bdf(kHeader, fixedGlyphs()));
	NewFont *font = NewFont::createFromBdf(s.stream);
	ASSERT_NE(font, nullptr);
	const Common::String name = "/nonexistent-folder/font.fcc";
	testing::internal::CaptureStderr();
	EXPECT_FALSE(NewFont::writeCache(*font, name));
	const std::string messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(messages.find("Couldn't open file '/nonexistent-folder/font.fcc' for writing"), std::string::npos)
	    << messages;
	delete font;
}

TEST(FontCache, DamagedCachesGiveNoFont) {
	Stream s(bdf(kHeader, fixedGlyphs()));
	NewFont *font = NewFont::createFromBdf(s.stream);
	ASSERT_NE(font, nullptr);
	const std::vector<byte> good = cacheOf(*font);
	delete font;

	std::vector<std::vector<byte> > damaged;
	damaged.push_back(std::vector<byte>(good.begin(), good.begin() + 10));     // cut in the header
	damaged.push_back(std::vector<byte>(good.begin(), good.end() - 1));        // cut at the end
	std::vector<byte> words = good;
	words[20] = 0x7F;                                                          // rows beyond the file
	damaged.push_back(words);
	std::vector<byte> wide = good;
	wide[0] = 0; wide[1] = 40;                                                 // too wide to draw
	damaged.push_back(wide);
	std::vector<byte> codes = good;
	codes[14] = 0x01; codes[15] = 0x00;                                        // first code 256
	damaged.push_back(codes);
	std::vector<byte> count = good;
	count[16] = 0xFF; count[17] = 0xFF;                                        // negative count
	damaged.push_back(count);
	for (size_t i = 0; i < damaged.size(); ++i) {
		Common::MemoryReadStream in(damaged[i].data(), damaged[i].size());
		EXPECT_EQ(NewFont::createFromCache(in), nullptr) << i;
	}

	// Offsets pointing past the rows load, but draw nothing outside them.
	std::vector<byte> offsets(good.begin(), good.end() - 3);
	offsets.push_back(1);
	for (int i = 0; i < 2; ++i) {
		offsets.push_back(0); offsets.push_back(0); offsets.push_back(0x10); offsets.push_back(0);
	}
	offsets.push_back(0);
	offsets.push_back(0);
	Common::MemoryReadStream in(offsets.data(), offsets.size());
	NewFont *odd = NewFont::createFromCache(in);
	ASSERT_NE(odd, nullptr);
	TestSupport::Canvas canvas(10, 10);
	odd->drawChar(&canvas.s, 'A', 0, 0, 1);
	EXPECT_EQ(canvas.count(), 0);
	delete odd;
}

} // namespace
