#ifndef COMMON_LINE_READER_H
#define COMMON_LINE_READER_H

// The one line splitter behind every stream's readLine. A stream hands it
// its bytes through a source of its own (next gives one byte, false at the
// end of the data; putBack returns the last one).

#include "common/debug.h"
#include "common/stream.h"

namespace Common {

enum LineTaken {
	kNoLine,          // src had no byte at all
	kLine,            // ended by a line end, a zero or the buffer's size
	kLineCutByRead    // a read inside the line gave nothing
};

// Splits one line off src into buf as a reader taking one byte at a time
// would.
template<class ByteSource>
LineTaken takeLine(ByteSource &src, char *buf, uint32 bufSize) {
	byte c;
	if (!src.next(c))
		return kNoLine;
	uint32 len = 0;
	LineTaken taken = kLine;
	for (;;) {
		// The byte that reaches the buffer's size is taken and dropped.
		if (len + 1 >= bufSize)
			break;
		if (c == '\n' || c == 0)
			break;
		if (c == '\r') {
			if (src.next(c) && c != '\n')
				src.putBack();
			break;
		}
		buf[len++] = (char)c;
		if (!src.next(c)) {
			taken = kLineCutByRead;
			break;
		}
	}
	buf[len] = 0;
	return taken;
}

// readLine of stream over src: the checks before the line and the state
// after it that every stream shares. src.finish() leaves the stream right
// after the line.
template<class ByteSource>
char *readLineFrom(SeekableReadStream &stream, ByteSource &src, char *buf, uint32 bufSize) {
	assert(buf != 0 && bufSize > 0);

	if (stream.eos())
		return 0;

	// A stream that failed earlier gives no line, though it gives up one
	// byte for it.
	if (stream.ioFailed()) {
		byte c;
		if (stream.read(&c, 1) != 1 && stream.eos())
			stream.clearIOFailed();
		return 0;
	}

	const LineTaken taken = takeLine(src, buf, bufSize);
	src.finish();

	// A read that failed inside the line without reaching the end leaves
	// no line: what came before the failure is not the whole line.
	if (taken == kLineCutByRead && stream.ioFailed() && !stream.eos())
		return 0;
	// A short read at the end of a file sets its error flag; for a line
	// reader reaching the end is not an error.
	if (stream.eos())
		stream.clearIOFailed();
	return taken != kNoLine ? buf : 0;
}

} // End of namespace Common

#endif
