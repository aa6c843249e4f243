#ifndef TEST_ENGINES_KYRA_AUD_WRITER_H
#define TEST_ENGINES_KYRA_AUD_WRITER_H

// AUD sound files: the 8-byte header, then chunks of raw samples or of
// hand-written delta codes:
//
//   AudWriter aud(22050);
//   aud.raw({ 128, 200, 60 });                  // three samples as they are
//   aud.coded({ 0xC3 }, 4);                     // the codes of four samples
//   game.writeFile("TITLE1.AUD", aud.bytes());
//
// The header's total size is that of the chunks unless totalSize is set;
// flags, type and each chunk's id can be spoiled for the bad cases.

#include "common/types.h"

#include <vector>

class AudWriter {
public:
	explicit AudWriter(uint16 rate) : rate(rate) {}

	// A chunk whose data size equals its output size holds raw samples.
	AudWriter &raw(const std::vector<byte> &samples, uint32 id = 0xDEAF) { return chunk(samples, (uint16)samples.size(), id); }
	// outSize must differ from codes.size(), or the codes read as samples.
	AudWriter &coded(const std::vector<byte> &codes, uint16 outSize, uint32 id = 0xDEAF) { return chunk(codes, outSize, id); }

	std::vector<byte> bytes() const {
		std::vector<byte> out;
		const uint32 total = totalSize >= 0 ? (uint32)totalSize : (uint32)_chunks.size();
		le16(out, rate);
		le16(out, (uint16)total);
		le16(out, (uint16)(total >> 16));
		out.push_back(flags);
		out.push_back(type);
		out.insert(out.end(), _chunks.begin(), _chunks.end());
		return out;
	}

	uint16 rate;
	uint8 flags = 0;
	uint8 type = 1;
	int64 totalSize = -1;

private:
	AudWriter &chunk(const std::vector<byte> &data, uint16 outSize, uint32 id) {
		le16(_chunks, (uint16)data.size());
		le16(_chunks, outSize);
		le16(_chunks, (uint16)id);
		le16(_chunks, (uint16)(id >> 16));
		_chunks.insert(_chunks.end(), data.begin(), data.end());
		return *this;
	}
	static void le16(std::vector<byte> &out, uint16 v) {
		out.push_back((byte)v);
		out.push_back((byte)(v >> 8));
	}

	std::vector<byte> _chunks;
};

#endif
