#include "test/engines/klerm/program_game.h"

#include "test/engines/klerm/language_bundle_writer.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/support/temp_dir.h"

namespace KlermTest {

namespace {

// Engine variables of the version-8 numbering the game's scripts set.
enum {
	kV8VarTimerNext = 112,
	kV8VarEgo = 1
};

// The opcodes and sub-opcodes of version 8 the game's scripts use.
enum : byte {
	kV8OpBlastText = 0x97,
	kV8OpCursorCommand = 0x9C,
	kV8OpPutActorAtXY = 0xA1,
	kV8OpActorOps = 0xAC,
	kV8OpKernelSet = 0xBA,
	kV8OpKernelGet = 0xD8
};
enum : byte {
	kV8CursorOn = 0xDC,
	kV8UserPutOn = 0xE0,
	kV8ActorCostume = 0x64,
	kV8ActorZClip = 0x75,
	kV8ActorCurrent = 0x7A,
	kV8TextAt = 202,
	kV8TextColor = 203,
	kV8TextMessage = 209
};
const int kV8EnqueueObject = 119, kV8ReadRegistry = 224;
const int kUnscaled = 255;

// The name the registry read asks for, in a string array of its own.
const int kRegistryNameVar = 300;

} // End of anonymous namespace


Game comiProgramGame() {
	Picture picture = detailedPicture(640, 480, 4, 21);
	picture.codes = {kBasicColumns + 8, kComplex + 8, kBasicColumns + 4, kComplexTransparent + 8};
	Room room = pictureRoom(1, picture);
	room.palette = roomPalette();
	MaskPlane plane(640, 480);
	for (int y = kComiMaskTop; y < kComiMaskBottom; y++)
		for (int x = kComiMaskLeft; x < kComiMaskRight; x++)
			plane.set(x, y);
	room.planes = {plane};

	Object door;
	door.number = kComiDoor;
	door.x = kComiDoorX;
	door.y = kComiDoorY;
	door.width = 32;
	door.height = 24;
	door.images = {comiDoorPicture()};
	Object blast;
	blast.number = kComiBlastObject;
	blast.width = blast.height = 16;
	blast.blast = true;
	blast.images = {comiBlastPicture()};
	room.objects = {door, blast};
	// The door shows from the room's entry on.
	StackAssembler entry(8);
	entry.call(kOpSetState, {kComiDoor, 1}).stopObjectCode();
	room.entryCode = entry.code();
	room.exitCode = StackAssembler(8).stopObjectCode().code();

	StackAssembler boot(8);
	boot.setVar(kV8VarTimerNext, 4).setVar(kV8VarEgo, kComiEgo).loadRoom(1);
	const int actors[][3] = {{kComiEgo, kComiEgoX, kComiEgoY}, {kComiHiddenActor, kComiHiddenX, kComiEgoY}};
	for (const auto &a : actors) {
		boot.pushWord(a[0]).raw({kV8OpActorOps, kV8ActorCurrent}).pushWord(1).raw({kV8OpActorOps, kV8ActorCostume});
		// Drawn behind the room's first mask plane.
		boot.pushWord(1).raw({kV8OpActorOps, kV8ActorZClip});
		boot.pushWord(a[0]).pushWord(a[1]).pushWord(a[2]).pushWord(1).raw({kV8OpPutActorAtXY});
	}
	boot.raw({kV8OpCursorCommand, kV8CursorOn, kV8OpCursorCommand, kV8UserPutOn});
	boot.assignString(kRegistryNameVar, 0, "SFX Volume");
	const size_t loop = boot.here();
	// Every frame: the blast object, the blast text and the registry.
	boot.list({kV8EnqueueObject, kComiBlastObject, kComiBlastX, kComiBlastY, 0, 0, kUnscaled, kUnscaled, 1});
	boot.raw({kV8OpKernelSet});
	boot.pushWord(kComiTextX).pushWord(kComiTextY).raw({kV8OpBlastText, kV8TextAt});
	boot.pushWord(kComiTextColor).raw({kV8OpBlastText, kV8TextColor, kV8OpBlastText, kV8TextMessage});
	boot.text("/TXT.001/Hello");
	boot.pushWord(kV8ReadRegistry).pushVar(kRegistryNameVar).pushWord(2).raw({kV8OpKernelGet}).writeVar(kComiSfxVar);
	boot.incVar(kComiFramesVar).breakHere().jumpTo(loop);

	Game game;
	game.version = 8;
	game.numGlobalObjects = 100;
	game.numArray = 400;
	game.numVariables = 1500;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});
	game.akosCostumes.push_back(egoAkosCostume());
	return game;
}

Picture comiDoorPicture() {
	Picture door = detailedPicture(32, 24, 8, 22);
	door.codes = {kComplex + 8};
	return door;
}

Picture comiBlastPicture() {
	Picture blast(16, 16);
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 16; x++)
			blast.at(x, y) = (byte)(160 + (x + y) % 8);
	return blast;
}

namespace {

// Glyphs of the text colour with a ring of colour 7 at their top and left.
NutFont comiFont() {
	NutFont font;
	font.glyphs.resize(128);
	for (NutGlyph &g : font.glyphs) {
		g.picture = Picture(kComiGlyphWidth, kComiGlyphHeight);
		for (int y = 0; y < kComiGlyphHeight; y++)
			for (int x = 0; x < kComiGlyphWidth; x++)
				g.picture.at(x, y) = (x == 0 || y == 0) ? 7 : 1;
	}
	return font;
}

} // End of anonymous namespace

void writeComiProgramGame(const TempDir &dir) {
	// The version-8 files are not scrambled.
	const Game game = comiProgramGame();
	dir.writeFile("comi.la0", indexFile(game));
	dir.writeFile("comi.la1", diskFile(game));
	dir.writeFile("font0.nut", nutFont(comiFont()));
	LanguageTab tab;
	tab.entries.push_back({"TXT.001", "Hi"});
	dir.writeFile("language.tab", languageTab(tab));
}

} // End of namespace KlermTest
