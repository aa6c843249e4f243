// Stream readers and the IFF walk over arbitrary bytes. The input is both the
// data and, read a second time, the list of operations to run on it.

#include <stddef.h>
#include <stdint.h>

#include "common/iff_container.h"
#include "common/stream.h"
#include "fuzz/fuzz_kit.h"

namespace {

struct Walker : Common::IFFParser {
	explicit Walker(Common::ReadStream &input) : Common::IFFParser(input) {}

	void walk(Common::ReadStream &amounts) {
		// The cap ends a walk whose chunks never run out, since nextChunk() alone decides when the
		// data is finished.
		for (int chunks = 0; nextChunk() && chunks < 4096; chunks++) {
			// Decoders read some of a chunk, all of it, or more than it holds.
			uint32 wanted = amounts.readByte();
			// One byte gives the amount, so it is at most 255 and fits.
			byte buf[256];
			uint32 got = _chunk.read(buf, wanted);
			fuzzCheck(got <= wanted);
			fuzzCheck(_chunk.bytesRead <= _chunk.size);
			// Odd amounts read four bytes more, which may cross the chunk's end, so nextChunk()
			// has to go on from there too.
			if (wanted & 1)
				_chunk.readUint32BE();
		}
	}
};

void exerciseWindow(Common::SeekableReadStream &window, Common::ReadStream &program) {
	for (int step = 0; step < 8 && !program.eos(); step++) {
		byte op = program.readByte();
		// An op of 5 is odd: it seeks by a signed byte from origin 5 % 3 = 2, the end, then reads
		// 5 bytes.
		if (op & 1)
			window.seek((int8)program.readByte(), op % 3);
		byte buf[64];
		window.read(buf, op % sizeof(buf));
		fuzzCheck(window.pos() <= window.size());
	}
}

void runProgram(const uint8_t *data, size_t size) {
	// Two readers over the same bytes keep separate positions: seeks in the data never move the
	// program, which gives up at least a byte a step.
	Common::MemoryReadStream stream(data, size);
	Common::MemoryReadStream program(data, size);
	byte buf[512];
	char line[80];

	for (int step = 0; step < 2000 && !program.eos(); step++) {
		byte op = program.readByte();
		switch (op % 10) {
		case 0:
			stream.readUint16LE();
			stream.readSint16BE();
			break;
		case 1:
			stream.readUint32BE();
			stream.readUint32LE();
			break;
		case 2:
			// The remainder can be 3, which is none of the three seek origins.
			stream.seek(program.readSint32LE(), program.readByte() % 4);
			break;
		case 3:
			fuzzCheck(stream.read(buf, program.readUint16LE() % sizeof(buf)) <= sizeof(buf));
			break;
		case 4: {
			// From 1 to 80: a byte of 79 gives the whole line, 80 wraps to 1, room for the
			// terminator alone.
			uint32 bufSize = 1 + program.readByte() % sizeof(line);
			char *result = stream.readLine(line, bufSize);
			if (result) {
				fuzzCheck(result == line);
				size_t len = 0;
				while (len < bufSize && line[len])
					len++;
				fuzzCheck(len < bufSize);
			}
			break;
		}
		case 5: {
			Common::MemoryReadStream *copy = stream.readStream(program.readUint32BE());
			while (!copy->eos())
				copy->readByte();
			delete copy;
			break;
		}
		case 6: {
			uint32 begin = program.readUint16BE();
			uint32 end = program.readUint16BE();
			Common::SeekableSubReadStream window(&stream, begin, end);
			exerciseWindow(window, program);
			break;
		}
		case 7: {
			Common::SubReadStream window(&stream, program.readUint16LE());
			// A window holds at most 65535 bytes, so 70000 reads must reach its end; one that
			// never ends fails the check below.
			int guard = 0;
			while (!window.eos() && guard++ < 70000)
				window.readByte();
			fuzzCheck(window.eos());
			break;
		}
		case 8:
			// The setting stays for later steps, but the program is a separate reader and its ops
			// are unchanged.
			stream.setEnc(program.readByte());
			break;
		default:
			stream.clearIOFailed();
			break;
		}
		fuzzCheck(stream.pos() <= stream.size());
	}
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	{
		// The amounts have their own reader, so taking one does not advance the walk.
		Common::MemoryReadStream input(data, size);
		Common::MemoryReadStream amounts(data, size);
		Walker walker(input);
		walker.walk(amounts);
	}
	runProgram(data, size);
	return 0;
}
