/*
 * Builds the byte images of mults for tests: writeMult turns a filled-in MultFile into an item,
 * and multVideoScript makes the separate script part of the video section. Both only append to a
 * buffer, mostly through put16, so the order of the statements is the layout. Each key list
 * follows its own 16-bit count, even when empty.
 */
#include "test/engines/gob/mult_writer.h"

#include "common/text_field.h"

#include <string.h>

namespace GobFixture {

namespace {

// Low byte first; a negative value keeps its two's complement bits, so -2 becomes FE FF.
void put16(Bytes &out, int v) {
	out.push_back((byte)(v & 0xFF));
	out.push_back((byte)((v >> 8) & 0xFF));
}

} // End of anonymous namespace

Bytes writeMult(const MultFile &mult) {
	Bytes out;
	// Without version2, imdSection has no effect.
	const bool shortKeys = mult.version2 && mult.imdSection;
	// The flag is merged before the subtraction: one static with a video section gives 0x81 - 1 =
	// 0x80.
	if (mult.version2)
		out.push_back((byte)((mult.staticCount | (mult.imdSection ? 0x80 : 0)) - 1));
	else
		out.push_back((byte)(mult.staticCount - 1));
	out.push_back((byte)(mult.animCount - 1));
	// The per-static and per-animation blocks the player passes over.
	out.insert(out.end(), 14 * (size_t)(mult.staticCount + mult.animCount), 0);
	put16(out, mult.frameRate);
	put16(out, (int)mult.staticKeys.size());
	for (const MultFile::StaticKey &k : mult.staticKeys) {
		put16(out, k.frame);
		put16(out, k.layer);
	}
	// All four columns are written whatever animCount says; an unused one is just a zero count.
	for (const std::vector<MultFile::AnimKey> &column : mult.animKeys) {
		put16(out, (int)column.size());
		for (const MultFile::AnimKey &k : column) {
			put16(out, k.frame);
			put16(out, k.layer);
			put16(out, k.x);
			put16(out, k.y);
			put16(out, k.order);
		}
	}
	for (const auto &palette : mult.fadePalettes)
		out.insert(out.end(), palette, palette + 16 * 3);
	put16(out, (int)mult.fadeKeys.size());
	for (const MultFile::FadeKey &k : mult.fadeKeys) {
		put16(out, k.frame);
		put16(out, k.fade);
		put16(out, k.palette);
		out.push_back(k.flags);
	}
	put16(out, (int)mult.cycleKeys.size());
	for (const MultFile::CycleKey &k : mult.cycleKeys) {
		put16(out, k.frame);
		put16(out, k.cmd);
		for (int16 rate : k.rates)
			put16(out, rate);
		put16(out, 0);
		put16(out, 0);
		for (const auto &row : k.rings)
			out.insert(out.end(), row, row + 4);
	}
	put16(out, (int)mult.textKeys.size());
	for (const MultFile::TextKey &k : mult.textKeys) {
		put16(out, k.frame);
		put16(out, k.cmd);
		// A text key takes 4 bytes when short, otherwise 28.
		if (!shortKeys)
			out.insert(out.end(), 24, 0);
	}
	put16(out, (int)mult.soundKeys.size());
	for (const MultFile::SoundKey &k : mult.soundKeys) {
		put16(out, k.frame);
		put16(out, k.cmd);
		put16(out, k.frequency);
		put16(out, k.fadeLength);
		put16(out, k.repCount);
		// The five words and this padding make 12 bytes when short, otherwise 36.
		out.insert(out.end(), shortKeys ? 2 : 26, 0);
	}
	if (!shortKeys || !mult.imdRecordsWritten)
		return out;
	put16(out, mult.imdRecords);
	out.insert(out.end(), 20 * (size_t)mult.imdRecords, 0);
	if (!mult.imdKeysWritten)
		return out;
	put16(out, 0);
	// Each key takes 16 bytes: seven words and two single bytes.
	for (const std::vector<MultFile::ImdKey> &column : mult.imdKeys) {
		put16(out, (int)column.size());
		for (const MultFile::ImdKey &k : column) {
			put16(out, k.frame);
			put16(out, k.file);
			put16(out, k.word4);
			put16(out, k.word6);
			put16(out, k.flags);
			put16(out, k.startFrame);
			put16(out, k.lastFrame);
			out.push_back((byte)k.paletteFirst);
			out.push_back((byte)k.paletteLast);
		}
	}
	return out;
}

Bytes multVideoScript(const std::vector<int16> &backgrounds, const std::vector<const char *> &videos,
                      bool withVideos) {
	Bytes out;
	put16(out, (int)backgrounds.size());
	for (int16 id : backgrounds)
		put16(out, id);
	// Here even the video count is left out, unlike with an empty list.
	if (!withVideos)
		return out;
	put16(out, (int)videos.size());
	for (const char *name : videos) {
		char field[14];
		Common::copyToField(field, name, sizeof(field));
		out.insert(out.end(), field, field + sizeof(field));
	}
	return out;
}

} // End of namespace GobFixture
