// Movies over arbitrary bytes: the input is the ".san" file an "ft" game's
// boot script plays by kernel function 6, on the fake clock, with a real
// mixer for its sound tracks; then the same file is the movie of the game's
// action sequences, the mine fight and the mine road (every movie they may
// switch to), the key that beats the enemy held. Each movie or sequence is
// ended after a number of the player's passes. A fatal error is a right answer to a bad movie; a crash,
// a sanitizer report or a hang is not.

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/file.h"
#include "fuzz/klerm_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/image_writer.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/voc_writer.h"

namespace {

const byte kOpKernelSet = 0xC9;
const int kVarMovieFile = 123;
// The game array of the action sequences.
const int kSequenceArray = 233;
// Passes of the player (10 ms each) before the movie, the fight and the
// road are ended, by the part of the boot script. The fight needs its 600:
// its enemy comes in, is beaten and falls, and the defeat and lift movies
// play (about 500 passes). The road after it loops the same movie, and
// past 200 passes it only repeats the frames and road edges it has shown:
// the corpus reaches the same edges at 200 passes as at 600, fewer at 100.
const int kMaxWaits[] = {600, 600, 200};
// The mixer plays what a pass of 10 ms queued, so that a movie's sound
// tracks play out and give back their slots as they do in the program; a
// low rate keeps that cheap, and the tracks' own rates are still converted.
const int kMixRate = 5512;
const int kFramesPerPass = kMixRate / 100;
const int kKillKey = 86;
// The part of the boot script that plays: the movie, the fight, the road.
const int kVarPart = 201;
// The movies the sequences play or switch to, all given the input.
const char *const kSequenceMovies[] = {"minefite.san", "minedriv.san", "wr2_rott.san", "liftmace.san",
                                       "wr2_benr.san", "mineexit.san"};

// Full-screen frames that stay small: flat colours, fills and skips.
std::vector<byte> flatCodec1(byte colour) {
	KlermTest::Picture p(320, 200);
	for (byte &b : p.pixels)
		b = colour;
	return KlermTest::codec1Object(p);
}

std::vector<byte> skippingCodec37() {
	std::vector<byte> codes = {253, 5};
	for (int skipped = 1; skipped < 80 * 50; skipped += 256)
		codes.insert(codes.end(), {0, 255});
	return KlermTest::frameObject(37, 0, 0, 320, 200, KlermTest::codec37Data(4, 0, 1, 0, 4, codes));
}

std::vector<byte> fillingCodec47() {
	std::vector<byte> codes;
	for (int b = 0; b < 40 * 25; b++)
		codes.insert(codes.end(), {254, (byte)b});
	codes[0] = 255;
	return KlermTest::frameObject(47, 0, 0, 320, 200, KlermTest::codec47Data(0, 2, 1, {1, 2, 3, 4, 5, 6}, 0, codes));
}

void writeSeeds(const char *dir) {
	KlermTest::Movie movie;
	std::vector<int16> deltas(768, 64);
	movie.frames.push_back({KlermTest::smushChunk("STOR", {0, 0, 0, 0}), flatCodec1(3),
	                        KlermTest::deltaPalette(deltas, std::vector<byte>(768, 9))});
	movie.frames.push_back({skippingCodec37(), KlermTest::deltaPaletteStep()});
	movie.frames.push_back({fillingCodec47(), KlermTest::smushChunk("FTCH", std::vector<byte>(6))});
	movie.frames.push_back({KlermTest::zlibObject(flatCodec1(8)), KlermTest::newPalette(std::vector<byte>(768, 40))});
	const std::vector<byte> tone = TestSupport::squareWave8(400, 50);
	const auto psad = KlermTest::psadPieces(1, KlermTest::saudTrack(tone), {150, 150, 200});
	const auto iact = KlermTest::iactPieces(2, 1, KlermTest::movieImusTrack(12, 11025, 1, std::vector<byte>(300, 7)),
	                                        {100, 100, 200});
	for (size_t i = 0; i < psad.size() && i < movie.frames.size(); i++)
		movie.frames[i].push_back(psad[i]);
	for (size_t i = 0; i < iact.size() && i < movie.frames.size(); i++)
		movie.frames[i].push_back(iact[i]);
	KlermFuzz::writeSeed(dir, "every_chunk", KlermTest::movieFile(movie));

	// The action data of the road and of the fight, with a SKIP.
	KlermTest::Movie actions;
	actions.frames = {{KlermTest::actionData(2, 0, 1, 1, {5}), KlermTest::skipChunk(5, 0), flatCodec1(4)},
	                  {KlermTest::actionData(4, 0, 1, 0, {7})},
	                  {KlermTest::actionData(5, 13, 0, 0, {0, 0, 20, 0, 300, 0, 250, 0, 70})},
	                  {KlermTest::actionData(6, 9, 0, 0, {0, 3}), KlermTest::actionData(6, 25, 0, 0)},
	                  {KlermTest::actionData(6, 38, 0, 2), KlermTest::actionData(7, 0, 0, 1, {170})},
	                  {KlermTest::actionData(7, 0, 0, 2, {160}), KlermTest::actionData(6, 11, 0, 0)},
	                  {KlermTest::actionData(6, 9, 0, 0, {2, 3}), KlermTest::actionData(3, 0, 1, 0, {6})}};
	KlermFuzz::writeSeed(dir, "action_data", KlermTest::movieFile(actions));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static KlermTarget *target = nullptr;
	// The game's files and the movie lie in a folder of their own on the
	// search path, as files of a game in the player's extra folder do; the
	// game's own folder holds only its index files, by which the game is
	// known and which the engine reads again at every restart. Made before
	// the first child and written by it, so that every child finds the
	// files there: the engine finds them by name at once, and the target's
	// start of every input over a kept engine has only the index files of
	// the game's folder to write again. The index is kept in a folder of
	// the extra folder, which the search passes over.
	static TempDir *extra = new TempDir("klerm-extra");
	static std::pair<const char *, std::vector<byte>> index[] = {{"ft.la0", {}}, {"ft.la1", {}}};
	return KlermFuzz::playOnKeptEngine(
	    data, size,
	    [&](KlermTarget &t) {
		    target = &t;
		    // One mixer for the run: a kept engine holds the first it found.
		    if (!t.system.getMixer()) {
			    t.system.setOutputSampleRate(kMixRate);
			    Audio::Mixer *mixer = new Audio::Mixer();
			    mixer->setReady(true);
			    t.system.setMixer(mixer);
		    }
		    const bool startsAnew = !t.engine();
		    if (startsAnew && !extra->exists("index/ft.la0")) {
			    KlermTest::StackAssembler boot;
			    boot.list({15, 14}).call(kOpKernelSet).assignString(kVarMovieFile, 0, "intro.san");
			    boot.list({6, 0}).call(kOpKernelSet);
			    // The fight (mode 4), then the mine road (mode 1), each with
			    // passes of its own.
			    boot.dimArray(KlermTest::kDimInt, kSequenceArray, 400).arrayWrite(kSequenceArray, 0, 4);
			    boot.setVar(kVarPart, 1).list({6, 1}).call(kOpKernelSet);
			    boot.arrayWrite(kSequenceArray, 0, 1).setVar(kVarPart, 2).list({6, 1}).call(kOpKernelSet);
			    boot.stopObjectCode();
			    writeStackGame(*extra, "ft", stackGame(boot, 7));
			    extra->makeDir("index");
			    for (const std::pair<const char *, std::vector<byte>> &file : index)
				    fuzzCheck(rename(extra->file(file.first).c_str(), extra->file(std::string("index/") + file.first).c_str()) == 0);
		    }
		    if (startsAnew)
			    for (std::pair<const char *, std::vector<byte>> &file : index)
				    file.second = extra->readFile(std::string("index/") + file.first);
		    for (const std::pair<const char *, std::vector<byte>> &file : index)
			    t.dir.writeFile(file.first, file.second);
		    // Every movie the sequences play is the input: one file under
		    // all their names, written over in place.
		    const std::string movie = extra->writeFile("intro.san", data, size);
		    if (startsAnew) {
			    for (const char *name : kSequenceMovies)
				    if (link(movie.c_str(), extra->file(name).c_str()) != 0)
					    fuzzCheck(errno == EEXIST);
			    Common::File::addDefaultDirectory(Common::String(extra->path().c_str()));
		    }
	    },
	    1,
	    [&](Klerm::KlermEngine *e) {
		    // The key that beats the enemy held: the fight goes on to its
		    // defeat and lift movies within the passes.
		    e->_keyDownTable[kKillKey] = 1;
		    // The hook keeps its own count: it runs long after this returns.
		    Audio::Mixer *mixer = target->system.getMixer();
		    target->system.setDelayHook([e, mixer, waits = 0, part = 0](uint) mutable {
			    int16 out[2 * kFramesPerPass];
			    Audio::Mixer::mixCallback(mixer, (byte *)out, (int)sizeof(out));
			    if (e->_klermVars[kVarPart] != part) {
				    part = e->_klermVars[kVarPart];
				    waits = 0;
			    }
			    const int limit = kMaxWaits[part >= 0 && part < ARRAYSIZE(kMaxWaits) ? part : 0];
			    if (++waits > limit)
				    e->_movieShouldFinish = 1;
		    });
	    },
	    "ft");
}
