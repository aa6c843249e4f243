/*
 * Turns declared scenery into the byte layouts the tests put into resources and scripts. Words go
 * out low byte first through put16. The two layered resources start with a layer count, keep room
 * for an offset table and patch it with set16 as each layer begins, while the descriptions put a
 * slot value in front of what appendPictures writes.
 */
#include "test/engines/gob/scenery_writer.h"

#include "test/engines/gob/script_writer.h"

namespace GobFixture {

namespace {

void put16(Bytes &out, int v) {
	out.push_back((byte)(v & 0xFF));
	out.push_back((byte)((v >> 8) & 0xFF));
}

// Overwrites in place, so both bytes must already exist.
void set16(Bytes &out, size_t at, int v) {
	out[at] = (byte)(v & 0xFF);
	out[at + 1] = (byte)((v >> 8) & 0xFF);
}

// The low byte and high bits of a piece offset: low + 128 high, or low -
// 128 high for a negative low byte.
void splitOffset(int16 v, byte &low, byte &high) {
	if (v >= 0) {
		high = (byte)(v / 128);
		low = (byte)(v % 128);
	} else {
		// The m - 1 keeps -128 within one signed byte and high at 0; -300 gives m = 300, high 2
		// and low -44.
		const int m = -v;
		high = (byte)((m - 1) / 128);
		low = (byte)(int8)(-(m - 128 * high));
	}
}

// Past the slot (and a static's backgrounds) both descriptions go on alike.
void appendPictures(Bytes &out, const std::vector<PictureDecl> &pictures, int16 resId) {
	put16(out, (int)pictures.size());
	put16(out, resId);
	for (const PictureDecl &p : pictures) {
		put16(out, p.pieceTableId);
		put16(out, p.width);
		put16(out, p.height);
		put16(out, p.spriteId);
	}
}

} // End of anonymous namespace

// No count goes in front: n pieces are just 8 * n bytes.
Bytes pieceTable(const std::vector<PieceDecl> &pieces) {
	Bytes out;
	for (const PieceDecl &p : pieces) {
		put16(out, p.left);
		put16(out, p.right);
		put16(out, p.top);
		put16(out, p.bottom);
	}
	return out;
}

Bytes staticResource(const std::vector<std::vector<PlaneDecl>> &layers) {
	Bytes out;
	put16(out, (int)layers.size());
	out.resize(2 + 2 * layers.size());
	for (size_t i = 0; i < layers.size(); i++) {
		// Counted from the end of the count word.
		set16(out, 2 + 2 * i, (int)(out.size() - 2));
		put16(out, (int)layers[i].size());
		for (const PlaneDecl &p : layers[i]) {
			out.push_back((byte)p.picture);
			out.push_back((byte)p.piece);
			out.push_back((byte)p.drawOrder);
			put16(out, p.x);
			put16(out, p.y);
			out.push_back(p.transparent);
		}
	}
	return out;
}

Bytes animResource(const std::vector<AnimLayerDecl> &layers) {
	Bytes out;
	put16(out, (int)layers.size());
	out.resize(2 + 2 * layers.size());
	for (size_t i = 0; i < layers.size(); i++) {
		const AnimLayerDecl &l = layers[i];
		// Counted from the start of the resource, count word included: with one layer this is 4,
		// where staticResource writes 2.
		set16(out, 2 + 2 * i, (int)out.size());
		put16(out, l.tag);
		put16(out, l.posX);
		put16(out, l.posY);
		put16(out, l.deltaX);
		put16(out, l.deltaY);
		out.push_back(l.transparent);
		put16(out, l.framesCount >= 0 ? l.framesCount : (int)l.frames.size());
		for (const std::vector<FramePieceDecl> &frame : l.frames) {
			for (size_t j = 0; j < frame.size(); j++) {
				byte lowX, highX, lowY, highY;
				splitOffset(frame[j].x, lowX, highX);
				splitOffset(frame[j].y, lowY, highY);
				// Picture in bits 0 to 3, high y in 4 and 5, high x in 6 and 7. A y of 512 would
				// give high 4 and spill into the x bits.
				out.push_back((byte)((frame[j].picture & 0x0F) | (highY << 4) | (highX << 6)));
				out.push_back(frame[j].piece);
				out.push_back(lowX);
				out.push_back(lowY);
				// 1 says that another piece of the same frame follows.
				out.push_back(j + 1 < frame.size() ? 1 : 0);
			}
		}
	}
	return out;
}

Bytes staticDescription(int16 slot, const std::vector<int16> &backgrounds, const std::vector<PictureDecl> &pictures,
                        int16 resId) {
	Bytes out = val(slot);
	put16(out, (int)backgrounds.size());
	for (int16 b : backgrounds)
		put16(out, b);
	appendPictures(out, pictures, resId);
	return out;
}

Bytes animDescription(int16 slot, const std::vector<PictureDecl> &pictures, int16 resId) {
	Bytes out = val(slot);
	appendPictures(out, pictures, resId);
	return out;
}

} // End of namespace GobFixture
