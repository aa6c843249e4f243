#include "test/engines/gob/mult_writer.h"

namespace GobFixture {

namespace {

void put16(Bytes &out, int v) {
	out.push_back((byte)(v & 0xFF));
	out.push_back((byte)((v >> 8) & 0xFF));
}

} // End of anonymous namespace

Bytes writeMult(const MultFile &mult) {
	Bytes out;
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
		out.insert(out.end(), 24, 0);
	}
	put16(out, (int)mult.soundKeys.size());
	for (const MultFile::SoundKey &k : mult.soundKeys) {
		put16(out, k.frame);
		put16(out, k.cmd);
		put16(out, k.frequency);
		put16(out, k.fadeLength);
		put16(out, k.repCount);
		out.insert(out.end(), 26, 0);
	}
	return out;
}

} // End of namespace GobFixture
