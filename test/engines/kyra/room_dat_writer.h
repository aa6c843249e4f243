#ifndef TEST_ENGINES_KYRA_ROOM_DAT_WRITER_H
#define TEST_ENGINES_KYRA_ROOM_DAT_WRITER_H

// The room animation file (".DAT") of a first-game room:
//
//   RoomDatWriter dat;
//   dat.walkLimits = (130 << 8) | 40;
//   dat.sprites.push_back({ 0, 2, 10, 3, 24 });       // number, x (columns), y, w (columns), h
//   RoomDatWriter::Anim a;                            // header fields, then commands
//   a.commands = { 0xFF88, 0, 0, 100, 50, 0xFF8A, 5 };
//   dat.anims.push_back(a);
//   dat.entries[2] = { 160, 130 };                    // south
//   game.writeFile("GEMCUT.DAT", dat.bytes());

#include "common/types.h"

#include <vector>

struct RoomDatWriter {
	struct SpriteDef {
		uint16 number, x, y, w, h;
	};
	struct Anim {
		uint16 disable = 0, layered = 0, sortY = 0, x = 0, y = 0;
		byte width = 3, height = 24, sprite = 0xFF;
		uint16 mirrored = 0;
		byte extraWidth = 0, extraHeight = 0;
		uint16 layerFlag = 0, play = 1;
		std::vector<uint16> commands;
	};
	struct Entry {
		uint16 x;
		byte y;
	};

	RoomDatWriter();

	byte layers[8];
	uint16 walkLimits = (136 << 8) | 40;
	std::vector<byte> colours;  // 60 bytes: colours 228 to 247
	std::vector<SpriteDef> sprites;
	std::vector<Anim> anims;
	Entry entries[4];
	// Bytes after the entry points, for the error cases.
	int trailingBytes = 0;

	std::vector<byte> bytes() const;
};

#endif
