/*
 * Builds the input bytes of three fuzz harnesses and the seeds for them. The harness input
 * functions only frame bytes, while the small game, its program and the byte code helpers supply
 * what goes inside. fuzzSeeds() joins the two and has the rig's engine write the saved games, so
 * it changes that engine's state and writes save slots 1 and 2.
 */
#include "test/engines/touche/fuzz_seeds.h"

#include "backends/saves/default/default-saves.h"
#include "common/savefile.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/rig.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace ToucheFixture {

Bytes dataHarnessInput(const Bytes &image, const Bytes &program, const Bytes &dataFile) {
	ByteWriter w;
	// The two lengths are 16-bit, so image and program must each stay below 65536 bytes. The data
	// file takes the rest and needs no length.
	w.be16(image.size()).raw(image).be16(program.size()).raw(program).raw(dataFile);
	return w.bytes();
}

Bytes scriptHarnessInput(int control, const Bytes &code) {
	ByteWriter w;
	w.u8(control).raw(code);
	return w.bytes();
}

Bytes saveHarnessInput(int mode, const Bytes &bytes) {
	ByteWriter w;
	w.u8(mode).raw(bytes);
	return w.bytes();
}

Bytes applySaveEdits(const Bytes &save, const Bytes &edits) {
	Bytes out = save;
	// The modulo below would divide by zero for an empty save.
	if (out.empty())
		return out;
	// One or two bytes left over at the end are ignored. In a save of 1000 bytes the edit 04 00 41
	// changes byte 1024 % 1000 = 24, and the same edit given twice cancels out.
	for (size_t i = 0; i + 3 <= edits.size(); i += 3)
		out[((edits[i] << 8) | edits[i + 1]) % out.size()] ^= edits[i + 2];
	return out;
}

namespace {

Program smallProgram() {
	Program p;
	p.texts = { "", "Hi" };
	p.clipRects = { { 0, 0, 32, 16 } };
	p.points = { { 0, 0, 160 }, { 4, 8, 160 }, { 28, 8, 100 } };
	p.walks = { { 1, 2, 0, 0, 0 } };
	p.areas = { { { 2, 2, 4, 4 }, 20, 8, 5, 1, 1, 0 } };
	p.backgrounds = { { { 8, 2, 4, 4 }, 24, 8, 4, 330, 1, 2 } };
	p.hitBoxes = { { 10, 0, 0, 1, 1, { 5, -49, 0, 0, 0, 0, 0, 0 }, { { 10, 2, 6, 6 }, { 0, 0, 0, 0 } } } };
	Script s;
	s.op(kOpLoadRoom, { 1 }).op(kOpSetKeyCharBox, { 0, 1 }).op(kOpStopScript);
	// This is 9, as the opcodes before it take 3 + 5 + 1 bytes. The action script and the
	// conversation both start here.
	const int talk = s.here();
	s.op(kOpStartTalk, { 256, 0 }).op(kOpStopScript);
	p.code = s.code();
	p.actionScripts = { { 10, 5, 0, talk } };
	p.conversations = { { 1, talk, 1 } };
	return p;
}

Image smallImage(int w, int h, int base) {
	Image img;
	img.width = w;
	img.height = h;
	// Colours stay within 1..60, and no run in a row is longer than 3 pixels.
	for (int i = 0; i < w * h; ++i)
		img.pixels.push_back((byte)((base + i / 3 + (i % w) / 5) % 60 + 1));
	return img;
}

// Byte code that goes through the machine's parts: arithmetic and a loop,
// the stack's ends, a suspension and a bad opcode.
Bytes loopCode() {
	Script s;
	s.op(kOpPush).op(kOpFetchWord, { 5 }).op(kOpSetFlag, { 702 });
	// The jump goes backwards, so its target, 7, is known already and needs no land(). Flag 702
	// counts down from 5, and the loop ends when it reaches 0.
	const int loop = s.here();
	s.op(kOpGetFlag, { 702 }).op(kOpPush).op(kOpFetchWord, { 1 }).op(kOpSub).op(kOpSetFlag, { 702 });
	s.op(kOpPush).op(kOpFetchWord, { 7 }).op(kOpMod).op(kOpJnz, { loop });
	s.op(kOpFetchWord, { 30 }).op(kOpSetFlag, { Touche::kFlagRandomRange });
	s.op(kOpSetKeyCharDelay, { 2 }).op(kOpStopScript);
	return s.code();
}

Bytes talkCode() {
	Script s;
	s.op(kOpAddChoice, { 1 }).op(kOpAddChoice, { 2 }).op(kOpStartTalk, { 0, 1 });
	s.op(kOpFetchWord, { 3 }).op(kOpAddItem, { 0 }).op(kOpSetInventoryItem, { 256, 4 });
	s.op(kOpStartPaletteFadeOut, { 16 }).op(kOpEndConversation);
	return s.code();
}

} // End of anonymous namespace

Bytes savedGameBytes(Rig &rig, int slot, const char *description) {
	rig.engine->storeGameState(slot, description);
	Common::InSaveFile *in = rig.saveManager->openForLoading(rig.engine->makeGameStateFileName(slot, false).c_str());
	Bytes out;
	// An empty result tells the caller that the save could not be opened.
	if (!in)
		return out;
	byte buffer[4096];
	for (uint32 n; (n = in->read(buffer, sizeof(buffer))) > 0;)
		out.insert(out.end(), buffer, buffer + n);
	delete in;
	return out;
}

Bytes smallDataFile() {
	return dataFileBytes(smallGameData());
}

FixtureGame smallFixtureGame() {
	FixtureGame game;
	game.data = smallGameData();
	return game;
}

ToucheData smallGameData() {
	ToucheData d;
	// The size must agree with backdrop 0 below and with the clip rectangle in smallProgram().
	d.backdropWidth = 32;
	d.backdropHeight = 16;
	d.texts = { "", "Quit?" };
	d.resources[{ Touche::kResBackdrop, 0 }] = imageBytes(smallImage(32, 16, 3));
	Bytes palette(768);
	// Palette entry n gets n in all three components, a grey ramp.
	for (int i = 0; i < 768; ++i)
		palette[i] = (byte)(i / 3);
	d.resources[{ Touche::kResRoom, 1 }] = roomBytes(0, palette);
	d.resources[{ Touche::kResSpriteImage, 0 }] = imageBytes(spriteSheet(2, 6, 8, 3));
	d.resources[{ Touche::kResIconImage, 1 }] = imageBytes(smallImage(8, 6, 9));
	d.resources[{ Touche::kResProgram, 90 }] = programBytes(smallProgram());
	return d;
}

std::vector<FuzzSeed> fuzzSeeds(Rig &rig) {
	std::vector<FuzzSeed> seeds;
	seeds.push_back({ "touche_data", "seed_small_game",
		dataHarnessInput(imageBytes(spriteSheet(2, 6, 8, 3)), programBytes(smallProgram()), smallDataFile()) });
	seeds.push_back({ "touche_data", "seed_fixture_program",
		dataHarnessInput(imageBytes(smallImage(20, 10, 40)), programBytes(fixtureProgram(90)), Bytes()) });
	seeds.push_back({ "touche_script", "seed_fixture_episode", scriptHarnessInput(1, fixtureProgram(90).code) });
	// The control byte here is 6, three cycles with fast walking; the conversation seed's is 9,
	// two cycles.
	seeds.push_back({ "touche_script", "seed_loop", scriptHarnessInput(2 | kScriptFastWalk, loopCode()) });
	seeds.push_back({ "touche_script", "seed_conversation", scriptHarnessInput(1 | kScriptAsConversation, talkCode()) });
	// Saved before the engine's state is changed below, since the edits are meant for a save of
	// the game's start.
	const Bytes start = savedGameBytes(rig, 1, "start");
	seeds.push_back({ "touche_save", "seed_start", saveHarnessInput(kSaveWhole, start) });
	Touche::ToucheEngine *e = rig.engine.get();
	e->_keyCharsTable[0].money = 3;
	e->queueTalk(0, 1, 0);
	e->updateRoomAreas(5, 0);
	e->restartKeyCharScriptOnAction(5, 10, 0);
	seeds.push_back({ "touche_save", "seed_talking", saveHarnessInput(kSaveWhole, savedGameBytes(rig, 2, "talking")) });
	// Edits of the start save: the episode word, a table count, the end mark.
	const uint16 at[] = { 36, 48, (uint16)(start.size() - 1) };
	ByteWriter edits;
	// XOR with a value other than 0 is sure to change the byte. The three edits take 9 bytes after
	// the mode byte.
	for (uint16 a : at)
		edits.be16(a).u8(0x41);
	seeds.push_back({ "touche_save", "seed_edits", saveHarnessInput(kSaveEdits, edits.bytes()) });
	return seeds;
}

} // End of namespace ToucheFixture
