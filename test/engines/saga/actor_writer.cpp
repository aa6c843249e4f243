/*
 * Flattens frame sets into list bytes, keeping the order of the types and of the four ranges in
 * each. Indexes follow the chosen byte order, while a second-game count is one byte and a zero in
 * either order.
 */
#include "test/engines/saga/actor_writer.h"

namespace SagaFixture {

FrameSetSpec sameInEveryDirection(uint16 index, int16 count) {
	const FrameRangeSpec range = { index, count };
	return { range, range, range, range };
}

Bytes frameListBytes(const std::vector<FrameSetSpec> &frameTypes, bool bigEndian, bool secondGame) {
	Bytes out;
	auto put16 = [&](uint16 value) {
		if (bigEndian) {
			out.push_back((byte)(value >> 8));
			out.push_back((byte)value);
		} else {
			out.push_back((byte)value);
			out.push_back((byte)(value >> 8));
		}
	};
	for (const FrameSetSpec &set : frameTypes) {
		for (const FrameRangeSpec &range : set) {
			put16(range.index);
			if (secondGame) {
				// The cast keeps the low byte: a count of 300 would be written as 44.
				out.push_back((byte)range.count);
				out.push_back(0);
			} else {
				put16((uint16)range.count);
			}
		}
	}
	return out;
}

} // End of namespace SagaFixture
