#include "test/engines/klerm/program_game.h"

#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/speaker_sound_writer.h"
#include "test/support/temp_dir.h"

namespace KlermTest {

namespace {

// Engine variables of versions 1 and 2.
enum {
	kVarEgo = 0,
	kVarActiveVerb = 8,
	kVarActiveObject1 = 9,
	kVarActiveObject2 = 10,
	kVarSentenceVerb = 26,
	kVarSentenceObject1 = 27,
	kVarSentenceObject2 = 28,
	kVarVirtMouseX = 30,
	kVarVirtMouseY = 31,
	kVarClickArea = 32,
	kVarClickVerb = 33
};

const int kSentenceScript = 2, kInputScript = 4, kRoomEntryScript = 5;
const int kClickOnVerb = 1, kClickInRoom = 2;

} // End of anonymous namespace

std::vector<byte> stripedPixels(int width, int height) {
	std::vector<byte> pixels(width * height);
	for (int x = 0; x < width; x++)
		for (int y = 0; y < height; y++)
			pixels[x * height + y] = (byte)(((x / 3) + (y / 5) + (x * y) % 7) % 16);
	return pixels;
}

V2Game v2SentenceGame(bool greeting) {
	V2Game game;
	V2Room room{1};
	room.picture = v2Picture(stripedPixels(320, 128), 320, 128);
	V2Object door{kV2Door, 160, 48, 32, 32};
	door.walkX = 176;
	door.walkY = 96;
	door.name = "door";
	door.verbs.push_back({kV2OpenVerb, V2Assembler().assignVarByte(kV2VerbRanVar, 55).stopObjectCode().code()});
	room.objects.push_back(door);
	room.boxes = {rectangleBox(0, 40, 39, 63)};
	game.rooms.push_back(room);
	game.objects.push_back({kV2Door, 15, 8});

	V2Assembler boot;
	boot.assignVarByte(kVarEgo, 1).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 5, 50).loadRoom(1);
	// Sentence line, inventory and verbs shown, the cursor on, scripts unfrozen.
	boot.cursorCommand((0xF7 << 8) | 1).newVerb(kV2OpenVerb, 1, 20, 1, "Open");
	if (greeting)
		boot.actorTalkColor(0, 15).print(255, "Welcome to the mansion");
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});

	V2Assembler input;
	input.add(kV2InputCallsVar, 1);
	V2Assembler::Label notVerb = input.jumpUnlessEqual(kVarClickArea, kClickOnVerb);
	input.moveVar(kVarSentenceVerb, kVarClickVerb).drawSentence().stopObjectCode();
	input.bind(notVerb);
	V2Assembler::Label notScene = input.jumpUnlessEqual(kVarClickArea, kClickInRoom);
	input.findObjectAtVars(kVarSentenceObject1, kVarVirtMouseX, kVarVirtMouseY).drawSentence();
	input.doSentenceVars(kVarSentenceVerb, kVarSentenceObject1, kVarSentenceObject2, 0);
	input.bind(notScene);
	input.stopObjectCode();
	game.scripts.push_back({kInputScript, 1, input.code()});

	V2Assembler sentence;
	sentence.raw({0xF6, kVarEgo, kVarActiveObject1});  // walk the ego to the object
	sentence.raw({0xBB, kVarEgo});                     // and wait until it is there
	sentence.doSentenceVars(kVarActiveVerb, kVarActiveObject1, kVarActiveObject2, 1).stopObjectCode();
	game.scripts.push_back({kSentenceScript, 1, sentence.code()});
	// Every room's entry runs script 5.
	game.scripts.push_back({kRoomEntryScript, 1, V2Assembler().stopObjectCode().code()});
	return game;
}

void writeV2ProgramGame(const TempDir &dir) {
	V2Game game = v2SentenceGame(true);
	// Entering the room starts a tune of three notes that repeats for ever.
	SpeakerSound tune;
	tune.speaker[0] = SpeakerCode().tempo(2).note(0, 16, 36).note(0, 16, 40).note(0, 16, 43).loop(38, -10);
	// The PCjr plays at the volume of its envelope: 26 rises to full.
	tune.pcjr[0] = SpeakerCode().hull(26).tempo(2).note(0, 16, 36).note(0, 16, 40).note(0, 16, 43).loop(38, -10);
	game.sounds.push_back({1, 1, speakerSoundBody(tune)});
	for (V2Script &script : game.scripts) {
		if (script.number == kRoomEntryScript)
			script.code = V2Assembler().raw({0x1C, 1}).stopObjectCode().code();
	}
	writeV2Game(dir, game);
}

} // End of namespace KlermTest
