#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/bundle_writer.h"
#include "test/engines/klerm/imus_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/support/voc_writer.h"

#include "test/engines/klerm/wiz_writer.h"
#include "test/support/temp_dir.h"

#include <algorithm>
#include <vector>

namespace KlermTest {

namespace {

// Engine variables of the version-5 numbering the game's scripts set.
enum {
	kVarEgo = 1,
	kVarVirtMouseX = 20,
	kVarVirtMouseY = 21,
	kVarVerbScript = 32,
	kVarMainMenuKey = 50
};

const int kEgo = 1;
const int kDoor = 20;
const int kVerbOpen = 2, kVerbWalk = 3;
const int kF5 = 319;
const int kInputScript = 5;
const int kSong = 1;
const int kWhite = 250, kYellow = 251, kRed = 252;

} // End of anonymous namespace

std::vector<byte> roomPalette() {
	std::vector<byte> rgb(256 * 3, 96);
	auto set = [&rgb](int i, int r, int g, int b) {
		rgb[i * 3] = (byte)r;
		rgb[i * 3 + 1] = (byte)g;
		rgb[i * 3 + 2] = (byte)b;
	};
	set(0, 0, 0, 0);
	for (int i = 1; i < 16; i++)
		set(i, 150 - i * 7, 190 - i * 5, 230 - i * 13);
	for (int i = 16; i < 32; i++)
		set(i, 110 + (i - 16) * 6, 60 + (i - 16) * 4, 20 + (i - 16) * 2);
	for (int i = 64; i < 80; i++)
		set(i, 240 - (i - 64) * 6, 170 - (i - 64) * 5, 120 + (i - 64) * 6);
	set(kWhite, 255, 255, 255);
	set(kYellow, 255, 230, 80);
	set(kRed, 230, 40, 40);
	return rgb;
}

namespace {

Object door() {
	Object o;
	o.number = kDoor;
	o.name = "door";
	o.x = 64;
	o.y = 32;
	o.width = 16;
	o.height = 24;
	Picture image = detailedPicture(16, 24, 4, 9);
	for (byte &p : image.pixels)
		p += 16;
	image.codes = {kBasicColumns + 8, kComplex + 8};
	o.images = {image};
	return o;
}

} // End of anonymous namespace

Picture egoCel() {
	Picture p(16, 24);
	for (int y = 0; y < 24; y++)
		for (int x = 0; x < 16; x++)
			p.at(x, y) = (x < 3 && y < 3) ? 0 : (byte)(1 + (x + 2 * y) % 15);
	return p;
}

Costume egoCostume() {
	Costume c;
	c.number = 1;
	for (int i = 0; i < 16; i++)
		c.palette[i] = (byte)(64 + i);
	c.cels = {{egoCel(), -8, -24, 0, 0}};
	c.commands = {0};
	c.anims = {{1, 0, 1, false}, {3, 0, 1, false}};
	return c;
}

Game programGame() {
	Picture picture = detailedPicture(320, 144, 4, 11);
	picture.codes = {kBasicColumns + 8, kComplex + 8, kBasicColumns + 4};
	Room room = pictureRoom(1, picture);
	room.palette = roomPalette();
	room.objects = {door()};
	room.boxes = {rectangleBox(0, 0, 0, 0), rectangleBox(0, 70, 319, 143)};

	Assembler boot;
	boot.move(kVarMainMenuKey, kF5).move(kVarEgo, kEgo).move(kVarVerbScript, kInputScript);
	boot.cursorCommand(1).cursorCommand(3).loadRoom(1).createBoxMatrix().setState(kDoor, 1);
	boot.initCharset(1).newVerb(kVerbOpen, 10, 160, "Open", 0, kYellow, kRed);
	boot.newVerb(kVerbWalk, 80, 160, "Walk", 0, kYellow, kRed);
	boot.actorCostume(kEgo, 1).actorName(kEgo, "Hero").actorTalkColor(kEgo, kWhite);
	boot.putActorInRoom(kEgo, 1).putActor(kEgo, 160, 120).print(kEgo, "Hello");
	// The song: start sound 1.
	boot.raw({0x1C, kSong});
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);

	// Any click walks the ego there.
	Assembler input;
	input.walkActorToVars(kEgo, kVarVirtMouseX, kVarVirtMouseY).stopObjectCode();

	Game game;
	game.numGlobalObjects = 30;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});
	game.scripts.push_back({kInputScript, 1, input.code()});
	game.costumes.push_back(egoCostume());
	game.charsets.push_back(simpleFont("HeloOpnWalk"));
	// A tune for AdLib and one for a MIDI device.
	game.sounds.push_back({kSong, 1,
	                       deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 72, 76, 81, 76, 72, 69})),
	                                    midiDeviceBlock("ROL ", smfFile({{0, {0xC0, 1}},
	                                                                     {0, {0x90, 60, 100}},
	                                                                     {960, {0x80, 60, 0}}}))})});
	return game;
}

void writeProgramGame(const TempDir &dir) {
	writeGame(dir, programGame());
}

namespace {

// Engine variables of the version-7 numbering the game's scripts set.
enum {
	kV7VarTimerNext = 97,
	kV7VarMainMenuKey = 65,
	kV7VarEgo = 111,
	kV7VarMovieFile = 123
};

enum : byte {
	kOpPutActorAtXY = 0x7F,
	kOpSoundKludge = 0xAC,
	kOpKernelSet = 0xC9
};

// The digital music's command that sets the music state, and the state of
// the game's first room, whose music is "ASTERO~1.IMU".
const int kSetMusicState = 0x1000, kAsteroidState = 1100;

// actorOps 197 and 76: the current actor and its costume.
const int kActorOpCurrent = 197, kActorOpCostume = 76;
// cursorCommand 144 and 146: the cursor shown and the player's input on.
const int kCursorOn = 144, kUserPutOn = 146;

} // End of anonymous namespace

AkosCostume egoAkosCostume() {
	AkosCostume c;
	c.number = 1;
	for (int i = 0; i < 16; i++)
		c.palette[i] = (byte)(64 + i);
	c.cels = {{egoCel(), -8, -24, 0, 0}};
	c.sequences = {0x00};
	// The five frames of every direction show the cel.
	for (int frame = 1; frame <= 5; frame++)
		for (int dir = 0; dir < 4; dir++)
			c.anims.push_back({akosAnimIndex(frame, dir), {{0, 2, 0, 0}}});
	return c;
}

Game digProgramGame() {
	Picture picture = detailedPicture(320, 200, 4, 12);
	picture.codes = {kBasicColumns + 8, kComplex + 8, kBasicColumns + 4};
	Room room = pictureRoom(1, picture);
	room.palette = roomPalette();
	room.entryCode = room.exitCode = {0x65};

	StackAssembler boot;
	boot.setVar(kV7VarTimerNext, 4).setVar(kV7VarEgo, kEgo).setVar(kV7VarMainMenuKey, kF5);
	// A short opening movie, then the room with its music.
	boot.assignString(kV7VarMovieFile, 0, "intro.san").list({6, 0}).call(kOpKernelSet);
	boot.loadRoom(1).list({kSetMusicState, kAsteroidState}).call(kOpSoundKludge);
	boot.call(kOpActorOps, {kEgo}, kActorOpCurrent).call(kOpActorOps, {1}, kActorOpCostume);
	boot.call(kOpPutActorAtXY, {kEgo, 160, 150, 1});
	boot.call(kOpCursorCommand, {}, kCursorOn).call(kOpCursorCommand, {}, kUserPutOn);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);

	Game game;
	game.version = 7;
	game.numGlobalObjects = 30;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});
	game.akosCostumes.push_back(egoAkosCostume());
	return game;
}

void writeDigProgramGame(const TempDir &dir) {
	// The version-7 files are not scrambled.
	const Game game = digProgramGame();
	dir.writeFile("dig.la0", indexFile(game));
	dir.writeFile("dig.la1", diskFile(game));

	// The movie: four frames of its own picture fading in, with a tone.
	Movie movie;
	for (int i = 0; i < 256; i++) {
		movie.palette[i * 3] = (byte)i;
		movie.palette[i * 3 + 2] = (byte)(255 - i);
	}
	const Picture frame = detailedPicture(320, 200, 4, 5);
	const std::vector<byte> tone = TestSupport::squareWave8(22050 / 14 * 4, 40);
	const std::vector<std::vector<byte>> sound = psadPieces(1, saudTrack(tone), std::vector<int>(4, 22050 / 14));
	for (int n = 0; n < 4; n++) {
		movie.frames.push_back({n == 0 ? codec1Object(frame) : deltaPaletteStep(), sound[n]});
		if (n == 0)
			movie.frames[0].push_back(deltaPalette(std::vector<int16>(768, 20), movie.palette));
	}
	dir.writeFile("intro.san", movieFile(movie));

	// The room's music: a second of two square waves, then a region that
	// only holds the jump back to the start, so that it loops.
	ImusSound music;
	std::vector<byte> samples;
	for (int i = 0; i < 22050; i++) {
		const int v = ((i / 25) % 2 ? 3000 : -3000) + ((i / 33) % 2 ? 2000 : -2000);
		samples.push_back((byte)((uint16)v >> 8));
		samples.push_back((byte)v);
	}
	music.regions = {samples, {0, 0}};
	music.jumps = {{1, 0, 0, 0}};
	const std::vector<byte> data = imusData(music);
	BundleEntry entry{"ASTERO~1.IMU", {}};
	for (size_t at = 0; at < data.size(); at += 8192)
		entry.blocks.push_back({0, std::vector<byte>(data.begin() + at, data.begin() + std::min(data.size(), at + 8192))});
	dir.writeFile("digmusic.bun", blockBundle({entry}));
}

// An HE game of one room and one image whose boot script, after what
// boot holds, shows the cursor, lets the player act and waits.
Game heProgramGame(int heversion, const Room &room, StackAssembler &boot, const std::vector<byte> &image) {
	boot.call(kOpCursorCommand, {}, kCursorOn).call(kOpCursorCommand, {}, kUserPutOn);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	Game game;
	game.version = 6;
	game.heversion = heversion;
	game.numGlobalObjects = 30;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});
	game.images.push_back({1, 1, image});
	return game;
}

Game airportProgramGame() {
	Picture picture = detailedPicture(640, 480, 4, 13);
	picture.codes = {kBasicColumns + 8, kComplex + 8, kBasicColumns + 4};
	Room room = pictureRoom(1, picture);
	room.palette = roomPalette();
	room.entryCode = room.exitCode = {0x65};

	// An image of colours 16 and up with holes of colour 5, half off the
	// screen's left edge and mirrored.
	Picture image = detailedPicture(120, 80, 6, 5);
	for (int y = 0; y < image.height; y++)
		for (int x = 0; x < image.width; x++)
			image.at(x, y) = (x + y) % 9 == 0 ? 5 : (byte)(16 + image.at(x, y));

	StackAssembler boot;
	// The timer (HE 72's variable 2), a name through the string stack.
	boot.setVar(2, 4).pushString("Buzzy").push(-1).byte_(0xA4).byte_(7).word(200);
	boot.loadRoom(1);
	boot.push(1).pushWord(-60).push(200).pushWord(0x400).byte_(0xCE);
	return heProgramGame(72, room, boot, WizImage(image).rle(5).bytes());
}

namespace {

// An HE game's two files under its name, scrambled.
void writeHEProgramGame(const TempDir &dir, const Game &game, const std::string &stem) {
	std::vector<byte> index = indexFile(game), disk = diskFile(game);
	scramble(index);
	scramble(disk);
	dir.writeFile(stem + ".he0", index);
	dir.writeFile(stem + ".he1", disk);
}

} // End of anonymous namespace

void writeAirportProgramGame(const TempDir &dir) {
	writeHEProgramGame(dir, airportProgramGame(), "airport");
}

Game spyfoxProgramGame() {
	Picture picture = detailedPicture(640, 480, 4, 21);
	Room room = pictureRoom(1, picture);
	room.palette = roomPalette();
	room.entryCode = room.exitCode = {0x65};

	// Three states of one size, colours 16 and up with holes of colour 5.
	std::vector<std::vector<byte>> states;
	for (unsigned k = 0; k < 3; k++) {
		Picture state = detailedPicture(96, 64, 6, 30 + k);
		for (int y = 0; y < state.height; y++)
			for (int x = 0; x < state.width; x++)
				state.at(x, y) = (x * y) % 11 == 0 ? 5 : (byte)(16 + state.at(x, y));
		states.push_back(WizImage(state).rle(5).bytes());
	}

	// HE 90's sprite and group sub-opcodes: group 1 at (40, 30) doubling
	// x; sprite 1 of image 1 at (100, 150) in it, active, animated every
	// fourth frame.
	const byte kSetSprite = 0x26, kSetGroup = 0x28;
	StackAssembler boot;
	boot.setVar(2, 4).loadRoom(1);
	boot.push(1).byte_(kSetGroup).byte_(57);
	boot.push(40).push(30).byte_(kSetGroup).byte_(65);
	boot.push(2).push(0).byte_(kSetGroup).byte_(42);
	boot.push(1).byte_(kSetSprite).byte_(57);
	boot.push(1).byte_(kSetSprite).byte_(63);
	boot.push(100).push(150).byte_(kSetSprite).byte_(65);
	boot.push(1).byte_(kSetSprite).byte_(37);
	boot.push(1).push(2).byte_(kSetSprite).byte_(42);
	boot.push(1).byte_(kSetSprite).byte_(82);
	boot.push(4).byte_(kSetSprite).byte_(97);
	return heProgramGame(90, room, boot, multImage(states));
}

void writeSpyfoxProgramGame(const TempDir &dir) {
	writeHEProgramGame(dir, spyfoxProgramGame(), "spyfox");
}

} // End of namespace KlermTest
