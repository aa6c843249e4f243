/*
 * Writes a small complete game into a directory: a part bundle with one room, a palette table,
 * music for DOS and the Amiga, the boot script and the fonts. The helpers build one resource each,
 * and writeFixtureGame packs them under the names that the boot script loads. Scripts, relations,
 * objects and messages refer to each other by number, so the order of the lists must agree with
 * the constants used in the byte code. The result is an MD5 over the start of the part bundle, so
 * changes to the room or the bundle layout can change it.
 */
#include "test/engines/cine/game_fixture.h"

#include "engines/cine/cine.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/md5_of.h"
#include "test/support/temp_dir.h"

#include <stdio.h>

namespace CineFixture {

// The 16 entries all differ, so no two pixel values show the same colour.
const uint16 kFixturePalette[16] = {
	0x000, 0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777,
	0x700, 0x070, 0x007, 0x770, 0x707, 0x077, 0x234, 0x765
};

// At (100, 50) the terms are 162, 51 and 7; their sum 220 leaves 12 after the mask.
byte fixtureBackgroundPixel(int x, int y) {
	// Detailed like a painted room: no run of equal pixels is long.
	return (byte)(((x * 5 + y * 3) / 4 + (x * y) / 97 + (x ^ y) / 11) & 15);
}

namespace {

Bytes heroAnimation() {
	Bytes pixels(kSpriteWidth * kSpriteHeight);
	for (int y = 0; y < kSpriteHeight; ++y)
		for (int x = 0; x < kSpriteWidth; ++x)
			pixels[y * kSpriteWidth + x] = (x < 2 || y < 2) ? 0 : (byte)kSpriteColor;
	Animation ani;
	// The frame width is in bytes: four planes of one bit each make half a byte per pixel.
	ani.frameWidth = kSpriteWidth / 2;
	ani.frameHeight = kSpriteHeight;
	ani.frames = { planar4Bytes(pixels, kSpriteWidth, kSpriteHeight) };
	return animationBytes(ani);
}

Bytes examineDoorScript() {
	ScriptAssembler s;
	s.op(0x77).u8(kBellSlot).u8(0).be16(400).u8(0).be16(63).be16(0xFFFF); // playSample
	s.op(0x51).u8(kMessageDoor).be16(20).be16(60).be16(150).be16(5); // message
	s.op(kOpEndScript);
	return s.bytes();
}

Bytes takeKeyScript() {
	ScriptAssembler s;
	// be16 stores -2 as 0xFFFE, its 16-bit two's complement form.
	s.op(0x00).u8(kKeyObject).u8(5).be16(-2);                          // location = carried
	s.op(0x14).u8(kKeyObject);                                          // off the screen
	s.op(0x51).u8(kMessageKey).be16(20).be16(60).be16(150).be16(5);
	s.op(kOpEndScript);
	return s.bytes();
}

Bytes bootScript() {
	ScriptAssembler s;
	s.op(0x6D).str("THEME");                       // loadMusic
	s.op(0x6E);                                    // playMusic
	s.op(kOpLoadPart).str("PART01");
	s.op(0x3C).str("ROOM.PI1");                    // loadBg
	s.op(0x3D).str("ROOM.NEO");                    // loadCt
	s.op(0x3B).str("HERO.ANI");                    // loadResource
	s.op(0x3B).str("BELL.SPL");
	s.op(kOpLoadNewName).u8(2).str("ROOM.OBJ");
	s.op(kOpLoadNewName).u8(1).str("ROOM.REL");
	s.op(kOpLoadNewName).u8(3).str("ROOM.MSG");
	// Requests come first, then the load, then a break; the overlays below use objects from
	// ROOM.OBJ, so they have to follow it.
	s.op(kOpRequestDataLoad);
	s.op(kOpBreak);
	s.op(0x13).u8(kDoorObject);                    // addSpriteOverlay
	s.op(0x13).u8(kKeyObject);
	s.op(0x45);                                    // requestFadeIn
	s.op(0x51).u8(kMessageWelcome).be16(kWelcomeX).be16(kWelcomeY).be16(kWelcomeWidth).be16(kWelcomeColor);
	s.op(kOpAllowPlayerInput);
	s.op(kOpBreak);
	// The main loop adds 1 to local variable 0, copies it to the frame counter and yields. Without
	// the break before the goto, the script would never give control back.
	s.op(kOpLabel).u8(0);
	s.op(kOpAddVar).u8(0).u8(0).be16(1);
	// The byte 1 selects a variable as the source, so a one-byte index follows in place of a
	// 16-bit literal.
	s.op(kOpSetGlobalVar).u8(kFrameCounterVar).u8(1).u8(0);
	s.op(kOpBreak);
	s.op(kOpGoto).u8(0);
	return s.bytes();
}

} // End of anonymous namespace

// A note every row on channel 0, instrument 1, for as long as the song.
PcModule themeModule() {
	PcModule m;
	m.volumes = { 70 };
	m.instruments = { "PIANO.SON" };
	m.speed = 200;
	m.orders = { 0 };
	std::vector<PcModuleEvent> pattern(256);
	for (int row = 0; row < 64; row += 4)
		pattern[row * 4] = { row % 8 ? 400 : 300, 1 };
	m.patterns = { pattern };
	return m;
}

AdlibInstrumentData piano() {
	AdlibInstrumentData ins;
	ins.modulator.totalLevel = 20;
	return ins;
}

Bytes bellSample() {
	// The DOS effect: a 257-byte lead-in, then the instrument.
	Bytes b(257, 0);
	const Bytes ins = insBytes(piano());
	b.insert(b.end(), ins.begin(), ins.end());
	return b;
}

AmigaModule amigaTheme() {
	AmigaModule m;
	Bytes wave(400);
	for (size_t i = 0; i < wave.size(); ++i)
		wave[i] = (byte)((i % 16) < 8 ? 90 : -90);
	m.instruments = { { "PIANO", wave, 64 } };
	m.orders = { 0 };
	m.patterns = { amigaNotePattern(428) };
	return m;
}

std::string writeFixtureGame(const TempDir &dir) {
	Background room;
	room.palette16.assign(kFixturePalette, kFixturePalette + 16);
	room.pixels.resize(64000);
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < 320; ++x)
			room.pixels[y * 320 + x] = fixtureBackgroundPixel(x, y);
	ObjectFile objects;
	objects.objects = {
		{ kDoorX, kDoorY, 1, 0, 1, "door", 0 },
		{ kKeyX, kKeyY, 2, 0, 1, "key", 0 },
	};
	Rel rel;
	rel.relations = {
		{ examineDoorScript(), 0, kDoorObject, 0 },
		{ takeKeyScript(), 1, kKeyObject, 0 },
	};
	Msg msg;
	msg.texts = { "Welcome to the fixture room", "A plain wooden door", "You take the key" };

	Bundle part;
	// The names must match the strings in bootScript. Packed and plain entries are mixed, so
	// playing the game goes through both ways of storing data.
	part.entries = {
		packedEntry("ROOM.PI1", backgroundBytes(room)),
		packedEntry("ROOM.NEO", neoBytes(Bytes(64000, 1))),
		packedEntry("HERO.ANI", heroAnimation()),
		plainEntry("ROOM.OBJ", objectFileBytes(objects)),
		plainEntry("ROOM.REL", relBytes(rel)),
		plainEntry("ROOM.MSG", msgBytes(msg)),
		plainEntry("BELL.SPL", bellSample()),
	};
	const Bytes partBytes = bundleBytes(part);
	dir.writeFile("part01", partBytes);

	PalTable pal;
	pal.records.push_back({ "PART01", Bytes(16, 0), Bytes(16, 0) });
	pal.records.push_back({ "ROOM", Bytes(16, 1), Bytes(16, 2) });
	dir.writeFile("PART01.PAL", palTableBytes(pal));

	// DOS reads its music and instruments from the sound bundle, the Amiga
	// its module from a loose file.
	Bundle sounds;
	sounds.entries = { plainEntry("THEME", pcModuleBytes(themeModule())), plainEntry("PIANO.INS", insBytes(piano())) };
	dir.writeFile("BASESON.SND", bundleBytes(sounds));
	dir.writeFile("THEME", amigaModuleBytes(amigaTheme(), true));

	Prc prc;
	// Script 0 is empty, so its size is 0 and bootScript becomes script 1, the one that starts the
	// game.
	prc.scripts = { Bytes(), bootScript() };
	dir.writeFile("AUTO00.PRC", prcBytes(prc));
	writeFontFiles(dir, Cine::GType_FW, 0);
	// The directory takes 4 + 7 * 30 = 214 bytes and the rest of the 5000 falls within the packed
	// ROOM.PI1. A later entry whose contents change but not its sizes leaves the sum as it was.
	return TestSupport::md5OfFirstBytes(partBytes, 5000);
}

} // End of namespace CineFixture
