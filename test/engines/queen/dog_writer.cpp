#include "test/engines/queen/dog_writer.h"

#include "test/support/byte_writer.h"

namespace QueenFixture {

namespace {

// Offsets count from the end of the 20-byte header, which is a multiple of
// 4, so padding by absolute position keeps the list's alignment.
void lineList(ByteWriter &w, const std::vector<DogFile::Line> &lines) {
	for (const DogFile::Line &l : lines) {
		w.be16(0).be16((uint16)l.id).u8((unsigned)l.text.size()).raw(l.text.data(), l.text.size());
		if (!l.text.empty())
			while (w.size() % 4)
				w.u8(0);
	}
}

} // namespace

std::vector<byte> dogBytes(const DogFile &d) {
	ByteWriter w;
	w.fill(0, 20);
	const size_t base = w.size();
	w.be16((unsigned)d.levels.size()).be16((uint16)d.uniqueKey).be16((uint16)d.voiceKey);
	w.be16((unsigned)d.joe.size()).be16((unsigned)d.person.size());
	w.fill(0, 12);  // item rules
	const size_t offsets = w.size();
	w.fill(0, 10);
	for (const std::vector<DogFile::Node> &level : d.levels)
		for (size_t n = 0; n < 6; ++n) {
			const DogFile::Node s = n < level.size() ? level[n] : DogFile::Node{ 0, 0, 0, 0 };
			w.be16(0).be16((uint16)s.head).be16(0).be16((uint16)s.value);
			w.be16(0).be16((uint16)s.stateIndex).be16(0).be16((uint16)s.stateValue);
		}
	lineList(w, d.joe);
	const size_t personAt = w.size() - base;
	lineList(w, d.person);
	const size_t secondAt = w.size() - base;
	// The second-time lines: the person's, then Joe's, padded to 2.
	w.u8(10).tag("Back again").u8(0).u8(8).tag("Me again").u8(0);
	const size_t cutAt = w.size() - base;
	w.be16((uint16)d.cutSlot).be16((uint16)d.cutValue).u8((unsigned)d.cutaway.size()).raw(d.cutaway.data(), d.cutaway.size());
	w.fill(0, 2);
	std::vector<byte> &b = w.bytes();
	const size_t values[3] = { personAt, cutAt, secondAt };
	for (int i = 0; i < 3; ++i) {
		b[offsets + i * 2] = (byte)(values[i] >> 8);
		b[offsets + i * 2 + 1] = (byte)values[i];
	}
	return b;
}

} // namespace QueenFixture
