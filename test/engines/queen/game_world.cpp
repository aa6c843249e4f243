#include "test/engines/queen/game_world.h"

#include "engines/queen/command.h"
#include "engines/queen/logic.h"
#include "engines/queen/sound.h"
#include "sound/mixer.h"
#include "test/engines/queen/dog_writer.h"
#include "test/engines/queen/picture_fixture.h"
#include "test/support/byte_writer.h"

namespace QueenGame {

byte room1Pixel(int x, int y) {
	return QueenPictures::roomPixel(x, y);
}

byte room2Pixel(int x, int y) {
	return (byte)(y / 5 % 20 + 60);
}

byte panelPixel(int x, int y) {
	return (byte)(150 + (x / 16 + y / 4) % 8);
}

std::vector<byte> pcx(int width, int height, byte (*pixel)(int, int)) {
	return QueenPictures::pcxPicture(width, height, pixel, 1);
}

std::vector<byte> bank(int frames, int w, int h, int base) {
	return QueenPictures::colourBank(frames, base, w, h);
}

std::vector<byte> jasFile(const char *version, QueenFixture::JasLayout *layout, uint16 guardBob) {
	QueenFixture::JasTables t;
	t.rooms = 2;
	t.names = 5;
	t.descriptions = 6;
	t.objects = {
		// the closed door, or a person on bob 1 standing in the doorway
		{ 1, 220, 110, 1, 0, 1, 0x0100, (int16)(guardBob == 2 ? -4 : 0) },
		{ 4, 300, 120, 4, 4, 1, 0, 0 },       // the way to room 2
		// the guard: a person (image -4) who talks (bit 9), "talk to" by default
		{ 5, 150, 120, 6, 0, 1, 0x0290, -4 },
		{ 2, 60, 120, 2, 0, 2, 1, 0 },  // the lamp, picked up with grab pose 1
	};
	t.roomData = { 0, 3, 4 };  // room r owns objects roomData(r) + 1 ...
	t.items = { { 3, 2, 0, 1, 0 }, { (int16)0xFFFE, 2, 0, 2, 0 } };
	t.grid = {
		{ 3, { { 1, 0, 0, 100, 140, 100, 100, 0 }, { 2, 100, 100, 300, 140, 100, 100, 0 } } },
		{ 1, { { 0, 0, 0, 319, 149, 100, 100, 0 } } },
	};
	t.boxes = { { 200, 40, 240, 95 }, { 302, 60, 319, 140 }, { 170, 60, 190, 99 }, { 50, 50, 70, 70 } };
	// who arrives at the lamp comes in from (10, 120)
	t.walkOffs = { { 4, 10, 120 } };
	// "open door" and "talk to guard" test and set conditions; "pick up lamp"
	// changes objects and items
	t.commands = {
		{ 1, 1, 0, kDoorSong, 0, 0, 0, 1, 0, 0 },
		{ 8, 3, 0, 0, 0, 0, 0, 1, 0, 0 },
		{ 7, 4, 0, 0, 0, 1, 1, 0, 0, 0 },
	};
	t.objectChanges = { { 3, 4, -1 } };  // command 3 takes the lamp away
	t.itemChanges = { { 3, 2, 0 } };     // command 3 gives item 2
	// command 1 sets slot 5 to 1 and says description 3, whose text is Joe's
	// line; command 2 "says" description 5, a dialogue file
	t.conditions = { { 1, -kSlotDoorOpened, 1, 3 }, { 2, -kSlotGuardTalked, 1, 5 } };
	t.entryObj = 1;  // the door, so the game starts in room 1
	// one actor: the guard in room 1, on bob guardBob, name text 1, shown
	// while game state 0 is 0, colour 5, standing frame 1, at (180, 130), no
	// animation, bank slot 11 from file text 1; with the guard on bob 2 the
	// one in the doorway comes first, on bob 1 at (220, 95)
	t.actorNames = 1;
	t.actorFiles = 1;
	if (guardBob == 2)
		t.actors.push_back({ 1, 1, 1, 0, 0, 5, 1, 220, 95, 0, 11, 1 });
	t.actors.push_back({ 1, (int16)guardBob, 1, 0, 0, 5, 1, 180, 130, 0, 11, 1 });
	t.version = version;
	// Furniture of no room (and, for the last two bytes, a second unused
	// room animation) fills the file up to the version id.
	QueenFixture::JasLayout bare;
	QueenFixture::jasBytes(t, &bare);
	const size_t left = kJasVersionOffset - bare.tablesEnd;
	if (left % 4)
		t.graphicAnims.assign(2, { 0, 0, 0 });
	t.furniture.assign((left - (left % 4 ? 6 : 0)) / 4, { 0, 0 });
	return QueenFixture::jasBytes(t, layout);
}

std::vector<byte> textFile() {
	std::string t = "A plain wooden door\r\nA small brass key\r\n";
	t += std::string(kDoorSays) + "\r\nThe way out\r\nGUARD.DOG\r\nA bored guard\r\n";
	t += "Door\r\nLamp\r\nKey\r\nExit\r\nGuard\r\nROOM1\r\nROOM2\r\n";
	const char *verbs[12] = { "Open", "Close", "Move", "", "Give", "Use", "Pick up", "Talk to", "Look at", "Walk to", "with", "to" };
	for (int i = 0; i < 12; ++i)
		t += std::string(verbs[i]) + "\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + "\r\n";
	t += "GUARD\r\nGUARD.BBK";  // the actor's name and bank file
	return std::vector<byte>(t.begin(), t.end());
}

std::vector<byte> sbVoice(double seconds) {
	ByteWriter w;
	w.le16(0).le16(104);
	w.fill(0, 106);
	const int samples = (int)(seconds * 11025);
	for (int i = 0; i < samples; ++i)
		w.u8((i / 25) % 2 ? 0xE0 : 0x20);
	return w.bytes();
}

std::vector<byte> smfSong(int song, bool setsVolume) {
	ByteWriter t;
	t.u8(0).u8(0xC0).u8(5);
	if (setsVolume)
		t.u8(0).u8(0xB0).u8(7).u8(100);
	t.u8(0).u8(0x90).u8(20 + song).u8(100);
	t.u8(96).u8(0x80).u8(20 + song).u8(0);
	t.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(96);
	w.tag("MTrk").be32((uint32)t.size()).raw(t.bytes());
	return w.bytes();
}

std::vector<byte> musicFile(int songs, bool songsSetVolume) {
	std::vector<std::vector<byte>> data;
	for (int i = 0; i < songs; ++i)
		data.push_back(smfSong(i, songsSetVolume));
	ByteWriter w;
	w.le16((unsigned)songs);
	uint32 offset = 2 + 4 * (uint32)songs;
	for (const std::vector<byte> &s : data) {
		w.le16(offset & 0x0F).le16(offset >> 4);
		offset += (uint32)s.size();
	}
	for (const std::vector<byte> &s : data)
		w.raw(s);
	return w.bytes();
}

std::vector<byte> guardDialogue() {
	QueenFixture::DogFile d;
	// node: head, value, game-state index, game-state value
	d.levels = {
		{ { 1, 0, 0, 0 }, { 10, 20, kSlotGuardAsked, 1 }, { 11, -1, 0, 0 } },
		{ { 10, 0, 0, 0 }, { 13, -1, 0, 0 } },
	};
	d.joe = { { 0, "Hi" }, { 10, "Ask" }, { 11, "Leave" }, { 13, "Thanks" } };
	d.person = { { 1, "Hello there" }, { 10, "About that" }, { 11, "Goodbye" } };
	return QueenFixture::dogBytes(d);  // no cutaway afterwards
}

bool gameLooksIdle(Queen::QueenEngine *engine) {
	if (!engine || !engine->logic() || !engine->sound())
		return false;
	Queen::Logic *logic = engine->logic();
	return logic->joeWalk() == Queen::WALK_NORMAL && logic->newRoom() == 0 && logic->currentRoom() != 0 &&
	       !engine->sound()->isSpeechActive() && engine->command()->state().selectedAction == Queen::VERB_NONE;
}

TestSystem &gameSystem() {
	return QueenFixture::sharedSystem();
}

} // namespace QueenGame
