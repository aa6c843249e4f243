#ifndef TEST_ENGINES_KYRA_VQA_WRITER_H
#define TEST_ENGINES_KYRA_VQA_WRITER_H

// VQA movies: the container, the header, the frame index, and per frame an
// optional sound chunk and the frame chunk with its parts:
//
//   VqaWriter vqa;                             // 8x4 pixels, blocks of 4x2
//   vqa.frame({ VqaWriter::part("CBF0", book), VqaWriter::pointers({ 0, 8, 0xFF05, 16 }) },
//             VqaWriter::part("SND0", samples));
//   game.writeFile("K3INTRO0.VQA", vqa.bytes());
//
// Chunks are padded to even sizes; the frame index holds half the offsets,
// with bit 30 (bit 31 once doubled) on frames listed in newPalette.

#include "common/types.h"

#include <set>
#include <string>
#include <vector>

class VqaWriter {
public:
	struct Part {
		std::string tag;
		std::vector<byte> data;
	};

	static Part part(const std::string &tag, const std::vector<byte> &data) { return { tag, data }; }
	// Vector pointers, 16-bit little-endian: (block << 3), or 0xFFnn for a
	// block of colour 255 - nn.
	static Part pointers(const std::vector<uint16> &p) {
		std::vector<byte> data;
		for (uint16 v : p) {
			data.push_back((byte)v);
			data.push_back((byte)(v >> 8));
		}
		return { "VPT0", data };
	}
	static uint16 block(int n) { return (uint16)(n << 3); }

	VqaWriter &frame(const std::vector<Part> &parts, const Part &sound = Part()) {
		_frames.push_back({ parts, sound });
		return *this;
	}
	// Chunks between the frame index and the first frame (sound to start
	// with, commands).
	VqaWriter &lead(const Part &chunk) {
		_lead.push_back(chunk);
		return *this;
	}

	std::vector<byte> bytes() const {
		std::vector<byte> body;
		tagTo(body, "WVQA");
		std::vector<byte> h(42, 0);
		le16(h, 0, version);
		le16(h, 2, sound ? 1 : 0);
		le16(h, 4, (uint16)(framesInHeader >= 0 ? framesInHeader : (int)_frames.size()));
		le16(h, 6, width);
		le16(h, 8, height);
		h[10] = blockW;
		h[11] = blockH;
		h[12] = frameRate;
		h[13] = cbParts;
		le16(h, 14, 256);
		le16(h, 24, freq);
		h[26] = channels;
		h[27] = bits;
		chunkTo(body, "VQHD", h);
		// The index comes next; its offsets are known once the frames are
		// laid out behind it.
		const size_t indexAt = body.size() + 8;
		std::vector<byte> index(_frames.size() * 4, 0);
		chunkTo(body, "FINF", index);
		for (const Part &p : _lead)
			chunkTo(body, p.tag, p.data);
		for (size_t i = 0; i < _frames.size(); ++i) {
			const uint32 offset = (uint32)(body.size() + 8);
			uint32 entry = offset / 2;
			if (newPalette.count((int)i))
				entry |= 0x40000000;
			if (i == 0 && searchFirstFrame)
				entry |= 0x00800000;
			for (int b = 0; b < 4; ++b)
				body[indexAt + i * 4 + b] = (byte)(entry >> (8 * b));
			if (!_frames[i].sound.tag.empty())
				chunkTo(body, _frames[i].sound.tag, _frames[i].sound.data);
			std::vector<byte> frame;
			for (const Part &p : _frames[i].parts)
				chunkTo(frame, p.tag, p.data);
			chunkTo(body, "VQFR", frame);
		}
		std::vector<byte> out;
		chunkTo(out, "FORM", body, false);
		return out;
	}

	uint16 version = 2;
	uint16 width = 8, height = 4;
	uint8 blockW = 4, blockH = 2;
	uint8 frameRate = 10;
	uint8 cbParts = 1;
	bool sound = false;
	uint16 freq = 22050;
	uint8 channels = 1, bits = 8;
	int framesInHeader = -1;
	std::set<int> newPalette = { 0 };
	// The first index entry's bit 24: the player looks for the first frame.
	bool searchFirstFrame = false;

private:
	struct Frame {
		std::vector<Part> parts;
		Part sound;
	};

	static void tagTo(std::vector<byte> &out, const std::string &tag) {
		for (int i = 0; i < 4; ++i)
			out.push_back(i < (int)tag.size() ? (byte)tag[i] : ' ');
	}
	static void chunkTo(std::vector<byte> &out, const std::string &tag, const std::vector<byte> &data, bool pad = true) {
		tagTo(out, tag);
		const uint32 size = (uint32)data.size();
		for (int s = 24; s >= 0; s -= 8)
			out.push_back((byte)(size >> s));
		out.insert(out.end(), data.begin(), data.end());
		if (pad && (data.size() & 1))
			out.push_back(0);
	}
	static void le16(std::vector<byte> &out, size_t at, uint16 v) {
		out[at] = (byte)v;
		out[at + 1] = (byte)(v >> 8);
	}

	std::vector<Frame> _frames;
	std::vector<Part> _lead;
};

#endif
