// The seeds of the Kyra harnesses in fuzz/corpus are what the writers
// make now: a change of a writer or of a format shows here.
// ZZ_WRITE_SEEDS=1 writes them anew instead.
//
// fuzz/kyra_emc: ORDR count, ORDR words, DATA count, DATA words (all
// big-endian), then TEXT strings. fuzz/kyra_picture: a mode byte (0 CPS,
// 1 Format 80, 2 Format 40 with its width and size first, 3 shape file
// with mode, scale, mirroring and position first, 4 font), then the file.
// fuzz/kyra_wsa: a kind byte, eight frame numbers, then the file.
// fuzz/kyra_save: the saved game itself. fuzz/kyra_adlib: a layout byte
// (0 a first-game file, 1 a second-game sound data block), four tracks,
// then the data. fuzz/kyra_aud: a byte of loop (bit 0), fade-in (bit 1)
// and fade-out (bit 2), then the AUD file. fuzz/kyra_vqa: the movie.
// fuzz/kyra_euphony: a loop byte, the big-endian length of a wave
// instrument block and the block, then the Euphony track.
//
// Layout of fuzz/kyra_pak's input: a mode byte (0 PAK, 1 big-endian PAK,
// 2 installer package, 3 KYRA.DAT tables), then the file; for mode 3 five
// members, each as the length the fuzzer's integer reading takes from the
// end of the input and that many bytes.

#include <gtest/gtest.h>

#include "test/engines/kyra/adl_writer.h"
#include "test/engines/kyra/aud_writer.h"
#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/euphony_writer.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/save_writer.h"
#include "test/engines/kyra/vqa_writer.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/support/byte_writer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Seed {
	std::string harness;
	std::string name;
	std::vector<byte> bytes;
};

std::vector<byte> withMode(byte mode, const std::vector<byte> &file) {
	std::vector<byte> out(1, mode);
	out.reserve(file.size() + 1);
	out.insert(out.end(), file.begin(), file.end());
	return out;
}

std::vector<byte> emcSeed() {
	EmcAssembler a;
	a.function(0).push(3).popVar(0);
	a.label("loop").pushVar(0).ifNotJump("done").pushVar(0).push(1).eval(EmcAssembler::kSub).popVar(0).jump("loop");
	a.label("done").push(1).call(1, "sub").ret();
	a.function(1).label("sub").op(EmcAssembler::kPushBPAdd, 1).negate(1).popRet().ret();
	ByteWriter w;
	const std::vector<uint16> ordr = a.ordr(), words = a.words();
	w.u8((unsigned)ordr.size() - 1);
	for (uint16 x : ordr)
		w.be16(x);
	w.u8((unsigned)words.size() - 1);
	for (uint16 x : words)
		w.be16(x);
	w.tag("A.CPS").u8(0).tag("B.WSA").u8(0);
	return w.bytes();
}

std::vector<byte> shapeSeed() {
	// A plain 5 x 2 shape: 5, three transparent pixels, 7 on each line.
	ByteWriter shape;
	shape.le16(2).u8(2).le16(5).u8(2).le16(18).le16(8);
	shape.u8(5).u8(0).u8(3).u8(7).u8(5).u8(0).u8(3).u8(7);
	ByteWriter w;
	// The harness takes its integers from the end of the input: these
	// eight bytes give the mode, scale, mirroring and position.
	w.u8(3).raw(ShapeFileWriter().add(shape.bytes()).add(shape.bytes()).bytes());
	w.u8(0x20).u8(0x01).u8(0x40).u8(0x01).u8(0x00).u8(0x00).u8(0x01).u8(0x08);
	return w.bytes();
}

std::vector<byte> wsaSeed(byte kind, int version, bool amiga) {
	WsaWriter wsa(16, 4);
	for (int f = 0; f < 4; ++f) {
		std::vector<byte> frame(64);
		for (int i = 0; i < 64; ++i)
			frame[i] = (byte)((i + f * 3) % 31 + 1);
		wsa.frames.push_back(frame);
	}
	wsa.version = version;
	wsa.amiga = amiga;
	ByteWriter w;
	w.u8(kind).u8(0).u8(2).u8(3).u8(1).u8(0).u8(3).u8(2).u8(1).raw(wsa.bytes());
	return w.bytes();
}

std::vector<byte> saveSeed(uint32 version) {
	KyraSave save;
	save.version = version;
	save.mouseItem = 4;
	save.characters[0].inventory[1] = 30;
	save.timers[3] = { 1, 20, 500 };
	save.rooms.push_back(KyraSave::room(5));
	save.rooms.back().items[0] = 3;
	save.rooms.back().x[0] = 120;
	save.rooms.back().y[0] = 100;
	save.rooms.push_back(KyraSave::room(6));
	save.rooms.back().items[2] = 9;
	save.rooms.back().x[2] = 0xFFFF;
	save.rooms.back().pending[2] = 1;
	return save.bytes();
}

// A theme with an instrument, a subroutine, a repeat, vibrato and a
// trigger, and an effect on voice 1.
std::vector<byte> adlibSeed(bool secondGame) {
	AdlWriter adl(secondGame);
	const int ins = adl.instrument({ 0x21, 0x21, 0x00, 0x00, 0x00, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x00 });
	const int theme = adl.program(9, 100, { Adl::kSetTempo, 0x80, Adl::kSetSoundTrigger, 1, Adl::kPlayRest, 20, Adl::kJump, 0xF9, 0xFF });
	const int voice = adl.program(0, 50, { Adl::kSetupInstrument, (byte)ins, Adl::kSetupPrimaryEffect2, 0x40, 3, 2, 1,
	                                       Adl::kSetRepeat, 3, Adl::kJumpToSubroutine, 5, 0, Adl::kCheckRepeat, 0xFA, 0xFF,
	                                       Adl::kStopChannel, 0, 0x3A, 4, 0x3C, 4, Adl::kReturnFromSubroutine, 0 });
	const int effect = adl.program(1, 60, { Adl::kSetupInstrument, (byte)ins, 0x45, 10, Adl::kStopChannel, 0 });
	adl.track(2, theme).track(3, voice).track(4, effect);
	std::vector<byte> out = { (byte)(secondGame ? 1 : 0) };
	if (secondGame) {
		out.insert(out.end(), { (byte)theme, (byte)voice, (byte)effect, 0xFF });
		const std::vector<byte> data = adl.soundData();
		out.insert(out.end(), data.begin(), data.end());
	} else {
		out.insert(out.end(), { 2, 4, 3, 7 });
		const std::vector<byte> file = adl.bytes();
		out.insert(out.end(), file.begin(), file.end());
	}
	return out;
}

// A raw chunk and one of every kind of code.
std::vector<byte> audSeed() {
	AudWriter aud(22050);
	aud.raw({ 128, 200, 60, 128 }).coded({ 0x01, 0x1B, 0xE4, 0x41, 0xF0, 0x0F, 0x82, 10, 20, 30, 0xB0, 0xA5, 0xC5 }, 30);
	return aud.bytes();
}

// Two frames from a code book of three blocks, plain or compressed, one
// of them filled; the packed one with sound and its book in two parts.
std::vector<byte> vqaSeed(bool packed) {
	std::vector<byte> book(8, 1);
	for (int i = 0; i < 16; ++i)
		book.push_back((byte)(i * 3));
	const std::vector<uint16> pointers = { 0, 8, 0xFF05, 16 };
	VqaWriter vqa;
	std::vector<byte> pointerBytes;
	for (uint16 p : pointers) {
		pointerBytes.push_back((byte)p);
		pointerBytes.push_back((byte)(p >> 8));
	}
	if (packed) {
		vqa.sound = true;
		vqa.cbParts = 2;
		vqa.lead(VqaWriter::part("SND1", { 4, 0, 2, 0, 0x43, 0xC0 }));
		vqa.frame({ VqaWriter::part("CBFZ", format80(book)), VqaWriter::part("CPLZ", format80(std::vector<byte>(768, 9))),
		            VqaWriter::part("VPTZ", format80(pointerBytes)), VqaWriter::part("CBP0", std::vector<byte>(12, 5)) },
		           VqaWriter::part("SND0", { 100, 150, 200 }));
		vqa.frame({ VqaWriter::part("CBPZ", format80(std::vector<byte>(12, 6))), VqaWriter::pointers({ 16, 8, 0, 0xFF00 }) },
		          VqaWriter::part("SND1", { 3, 0, 3, 0, 1, 2, 3 }));
	} else {
		vqa.frame({ VqaWriter::part("CBF0", book), VqaWriter::part("CPL0", std::vector<byte>(48, 7)), VqaWriter::pointers(pointers) });
		vqa.frame({ VqaWriter::pointers({ 16, 8, 0, 0xFF00 }) });
	}
	return vqa.bytes();
}

// A track of notes on an FM and a wave voice across two bars with a tempo
// change, looping, over a wave instrument and one sound.
std::vector<byte> euphonySeed() {
	std::vector<byte> block = townsWaveInstrument({ 40, 50, 60, 70, 80, 90, 100, 127 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
	                                              { 127, 10, 20, 90, 40, 30, 0 });
	block.resize(4096, 0);
	const std::vector<byte> sound = townsWaveSound(1, { 10, 40, 80, 40, 10, -10, -40, -80, -40, -10 }, 2, 8, 2205, 60);
	block.insert(block.end(), sound.begin(), sound.end());
	EuphonyTrack t;
	t.enable(1, 6, 4, 0);
	t.program(0, 0, 0).program(1, 0, 0).note(0, 0, 60, 100, 48).note(1, 10, 64, 90, 40).bar(0x13);
	t.tempo(120).controller(0, 0, 7, 100).note(0, 24, 67, 110, 24).event({ 0xE0, 0, 30, 0, 0, 0x50 }).end(96);
	std::vector<byte> out = { 1, (byte)(block.size() >> 8), (byte)block.size() };
	out.insert(out.end(), block.begin(), block.end());
	const std::vector<byte> &track = t.bytes();
	out.insert(out.end(), track.begin(), track.end());
	return out;
}

std::vector<Seed> seeds() {
	const PakWriter pak = PakWriter().add("A.CPS", { 1, 2, 3 }).add("B.EMC", std::vector<byte>(40, 7)).add("C", { 9 });
	ByteWriter strings;
	strings.be32(2).tag("One").u8(0).tag("Two").u8(0);
	std::vector<byte> picture(64 * 20);
	for (size_t i = 0; i < picture.size(); ++i)
		picture[i] = (byte)((i / 7) % 5 ? i % 64 : 0);
	CpsWriter cps;
	cps.palette = std::vector<byte>(48, 20);
	ByteWriter delta;
	delta.u8(2).u8(1).u8(2).u8(0x83).u8(0).u8(3).u8(9).u8(0x80).le16(0xC003).u8(5).u8(0x80).le16(0);
	// Size and width, taken from the end.
	delta.u8(0x00).u8(0x10).u8(0x00).u8(0x00).u8(0x00).u8(0x20);
	return {
		{ "kyra_pak", "pak_le", withMode(0, pak.bytes()) },
		{ "kyra_pak", "pak_be", withMode(1, pak.bytes(true)) },
		{ "kyra_pak", "installer", withMode(2, InstallerWriter().add("DIR\\A.TXT", { 1, 2 }).add("B.BIN", { 3 }).bytes()) },
		{ "kyra_pak", "kyradat_strings", withMode(3, strings.bytes()) },
		{ "kyra_emc", "loop_and_call", emcSeed() },
		{ "kyra_picture", "cps_format80", withMode(0, cps.bytes(picture)) },
		{ "kyra_picture", "format80", withMode(1, format80(picture)) },
		{ "kyra_picture", "format40", withMode(2, delta.bytes()) },
		{ "kyra_picture", "shapes", shapeSeed() },
		{ "kyra_picture", "font", withMode(4, FntWriter().bytes()) },
		{ "kyra_wsa", "v1", wsaSeed(0x10, 1, false) },
		{ "kyra_wsa", "v2_offscreen", wsaSeed(0x26, 2, false) },
		{ "kyra_wsa", "amiga", wsaSeed(0x13, 1, true) },
		{ "kyra_save", "v7", saveSeed(7) },
		{ "kyra_save", "v4", saveSeed(4) },
		{ "kyra_save", "v1", saveSeed(1) },
		{ "kyra_adlib", "first_game", adlibSeed(false) },
		{ "kyra_adlib", "second_game", adlibSeed(true) },
		{ "kyra_aud", "raw_and_coded", withMode(0, audSeed()) },
		{ "kyra_aud", "looped_with_fades", withMode(7, audSeed()) },
		{ "kyra_vqa", "plain", vqaSeed(false) },
		{ "kyra_vqa", "packed_with_sound", vqaSeed(true) },
		{ "kyra_euphony", "fm_and_wave", euphonySeed() },
	};
}

TEST(KyraFuzzSeeds, AreTheWritersOutput) {
	const bool write = getenv("ZZ_WRITE_SEEDS") != nullptr;
	for (const Seed &s : seeds()) {
		const std::string dir = std::string(ZZ_SOURCE_DIR) + "/fuzz/corpus/" + s.harness;
		if (write)
			mkdir(dir.c_str(), 0755);
		const std::string path = dir + "/" + s.name;
		if (write) {
			std::ofstream out(path, std::ios::binary);
			out.write((const char *)s.bytes.data(), s.bytes.size());
			continue;
		}
		std::ifstream in(path, std::ios::binary);
		ASSERT_TRUE(in.good()) << path;
		const std::vector<byte> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_EQ(s.bytes, stored) << path;
	}
}

} // End of anonymous namespace
