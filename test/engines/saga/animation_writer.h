#ifndef TEST_ENGINES_SAGA_ANIMATION_WRITER_H
#define TEST_ENGINES_SAGA_ANIMATION_WRITER_H

// Writer of the Saga frame animations: the 12-byte header, then each frame
// as its commands, built with AnimFrame:
//
//   AnimFrame f(false);                   // short data (the first game on a PC)
//   f.start(1, 1).run({ 5, 0, 6 }).fill(2, 0).end();
//   Bytes anim = animationBytes(8, 4, { f.bytes }, 0, false);

#include "test/engines/saga/resource_writer.h"

#include <vector>

namespace SagaFixture {

struct AnimFrame {
	explicit AnimFrame(bool longData) : longData(longData) {}

	AnimFrame &start(int x, int y);
	AnimFrame &run(const Bytes &pixels);       // 1..64 pixels, zeros leave the picture
	AnimFrame &longRun(const Bytes &pixels);
	AnimFrame &fill(int count, byte pixel);    // 1..64
	AnimFrame &longFill(int count, byte pixel);
	AnimFrame &skip(int count);                // 1..64
	AnimFrame &endOfRow(int xOffset, int row);
	AnimFrame &reposition(int offset);
	AnimFrame &noOperation();
	AnimFrame &end();

	bool longData;
	Bytes bytes;
};

// loopFrame: the frame to loop to plus one; 0 for none.
Bytes animationBytes(int width, int height, const std::vector<Bytes> &frames, int loopFrame, bool bigEndian);

} // End of namespace SagaFixture

#endif
