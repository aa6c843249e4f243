#ifndef TEST_ENGINES_KLERM_SMUSH_WRITER_H
#define TEST_ENGINES_KLERM_SMUSH_WRITER_H

// SMUSH movies (".san"): "ANIM" around an "AHDR" with the frame count and
// palette, then one "FRME" per frame holding its sub-chunks in order.
//
//   KlermTest::Movie movie;
//   movie.palette = palette;                               // 768 bytes
//   movie.frames.push_back({KlermTest::codec1Object(picture)});
//   dir.writeFile("intro.san", KlermTest::movieFile(movie));

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

// One chunk: tag, big-endian data size, the data, a pad byte after odd data.
std::vector<byte> smushChunk(const char *tag, const std::vector<byte> &data);

struct Movie {
	std::vector<byte> palette = std::vector<byte>(768, 0);
	// Each frame's sub-chunks, whole.
	std::vector<std::vector<std::vector<byte>>> frames;
};

std::vector<byte> movieFile(const Movie &movie);

// A frame object: codec, left, top, width, height, 4 unused bytes, data.
std::vector<byte> frameObject(int codec, int left, int top, int width, int height, const std::vector<byte> &data);
// The picture as a codec 1 frame object at (0, 0); colour 0 leaves the
// pixel as it was.
std::vector<byte> codec1Object(const Picture &picture);
// Codec 37 data: the 16-byte header, then the compressed data.
std::vector<byte> codec37Data(int subCodec, int vectorSet, int sequence, uint32 decodedSize, int flags,
                              const std::vector<byte> &data);
// The picture (width and height multiples of 4) as codec 37 sub-codec 3
// literal blocks, frame object and all.
std::vector<byte> codec37Object(const Picture &picture, int sequence = 0);
// Codec 47 data: the 26-byte header (fill colours 248..251 in fills[0..3],
// the reference buffers' fill bytes in fills[4..5]), then the data.
std::vector<byte> codec47Data(int sequence, int subCodec, int rotation, const std::vector<byte> &fills,
                              uint32 decodedSize, const std::vector<byte> &data);
// The picture (width and height multiples of 8) as codec 47 sub-codec 2,
// every 8x8 block split down to literal 2x2 blocks.
std::vector<byte> codec47Object(const Picture &picture, int sequence);
// A SAUD track: "SAUD", "STRK", "SHDR", "SDAT" with the samples, then
// "SMRK" when marked.
std::vector<byte> saudTrack(const std::vector<byte> &samples, bool marked = true);
// An iMUS track of a movie: "iMUS", "MAP " with its "FRMT", then "DATA".
std::vector<byte> movieImusTrack(int bits, int rate, int channels, const std::vector<byte> &samples);
// The track cut into pieces of these sizes (the last takes the rest), as
// PSAD chunks (track id, index, frames, flags 0, volume, pan 0).
std::vector<std::vector<byte>> psadPieces(int track, const std::vector<byte> &data, const std::vector<int> &sizes,
                                          int volume = 127);
// The same as IACT audio chunks with track flags.
std::vector<std::vector<byte>> iactPieces(int track, int trackFlags, const std::vector<byte> &data,
                                          const std::vector<int> &sizes);
// The same frame object packed by zlib ("ZFOB").
std::vector<byte> zlibObject(const std::vector<byte> &frameObjectChunk);
std::vector<byte> newPalette(const std::vector<byte> &palette);
// A fade's deltas with the palette it starts from (2308 bytes), and one
// step of it (6 bytes).
std::vector<byte> deltaPalette(const std::vector<int16> &deltas, const std::vector<byte> &palette);
std::vector<byte> deltaPaletteStep();
// An action sequence's action data: an IACT chunk of its four leading
// values (code, flags, two parameters) and the values behind them.
std::vector<byte> actionData(int par1, int par2, int par3, int par4, const std::vector<int> &values = {});
// An action sequence's SKIP chunk naming two action flags.
std::vector<byte> skipChunk(int flagA, int flagB);
// A movie's frame index (".flu"): an optional "FLUP" head, 2 bytes, a copy
// of the movie's header whose first byte is the version (774 bytes below
// version 2, else 794; byte i of the rest is i & 0xFF), then each frame's
// offset, little-endian.
std::vector<byte> frameIndex(int version, bool head, const std::vector<uint32> &offsets);

} // End of namespace KlermTest

#endif
