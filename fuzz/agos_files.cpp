// The AGOS game files read whole over arbitrary bytes; the front byte picks
// the format (and the game that reads it), the rest is the file:
//   0  a packed (crunched) file of the Amiga and Atari ST releases, read
//      and unpacked as the engine reads every packed file;
//   1  a zlib-packed release's index and its data file (two bytes of the
//      index's size, the index, the data), each of the first records
//      inflated;
//   2  an icon file, each of the first icons drawn in a window of the game
//      the input's second byte picks (the formats of every game);
//   3  Waxworks's table, text or room-item loading (the next byte picks
//      which), over the list naming the file and the file: two bytes of the
//      id looked up, two of the list's size, the list, the file;
//   4  a file of many sounds behind its offset table: the next byte picks
//      the encoding (wav, voc, raw, mp3, vorbis) and, with 8, big-endian
//      offsets; its first sounds are played looping on the next and mixed;
//   5  Simon 2's voice index "voices.idx" and its voice file: two bytes of
//      the index's size, the index, "voices1.dat"; its first voices played;
//   6  Simon 2's music bundle with its index of resources (the next byte
//      names the music), the music loaded and played for a while;
//   7  Simon 1's sting file ("STINGS1.MUS": a table of offsets, the GMF
//      stings), the sting the next byte names played for a while;
//   8  a zone's VGA sound file: the Elvira 1 demo's packed one ("D3.out"
//      of zone 20, unpacked into the VGA memory) or, with the next byte
//      odd, Waxworks's plain one ("023.VGA").
// A damaged packed file or icon entry is refused with its reason; a record
// the data file cannot hold ends the game with a fatal error, so the
// inputs run in a reused child of the harness.
//
// The seeds in fuzz/corpus/agos_files/ are the test kit's packed files,
// index and icon files;
//   AGOS_SEEDS=<dir> fuzz_agos_files -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/midi.h"
#include "engines/agos/sound.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/icon_writer.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/packed_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "sound/mixer.h"

namespace {

using namespace AGOSFixture;

enum Format { kCrunched, kPacked, kIcons, kListed, kSounds, kVoiceIndex, kBundle, kStings, kZoneSounds, kFormatCount };

struct BundleGame {
	int gameId;
	const char *file;
	unsigned firstMusic;  // the resource of music 1
};
// Simon 1 on CD plays the CD's tracks on the platform the harness has.
const BundleGame kBundleGames[] = { { AGOS::kGameIdSimon2Talkie, "simon2.gme", 282 } };

// What the lists of Waxworks name, the list's file and the file it names.
struct Listed {
	int list;
	const char *file;
};
const Listed kListedFiles[] = {
	{ AGOS::kFileTableList, "TABLES01" },
	{ AGOS::kFileStrip, "TEXT01" },
	{ AGOS::kFileRoomsList, "ROOMS01" },
};
const size_t kListedCount = sizeof(kListedFiles) / sizeof(kListedFiles[0]);

// The Waxworks release the lists are read in: a database of a hall and
// two items, room for four more items that the rooms files bring.
const ReleaseFiles &waxworks() {
	static const ReleaseFiles game = [] {
		ReleaseFiles g(waxworksRow());
		g.database.strings = { "" };
		g.database.item(4);
		g.database.item(3).properties = { g.database.room(0, {}) };
		g.database.extraItems = 4;
		return g;
	}();
	return game;
}


struct IconGame {
	int gameId, platform;
};
const IconGame kIconGames[] = {
	{ AGOS::kGameIdElvira1, Common::kPlatformPC },   { AGOS::kGameIdElvira1, Common::kPlatformAmiga },
	{ AGOS::kGameIdElvira2, Common::kPlatformPC },   { AGOS::kGameIdElvira2, Common::kPlatformAmiga },
	{ AGOS::kGameIdWaxworks, Common::kPlatformPC },  { AGOS::kGameIdSimon1Dos, Common::kPlatformPC },
	{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga }, { AGOS::kGameIdSimon2, Common::kPlatformPC },
};
const size_t kIconGameCount = sizeof(kIconGames) / sizeof(kIconGames[0]);
const unsigned kRecordsTried = 8, kIconsDrawn = 8;

std::vector<uint8_t> seed(Format format, const std::vector<uint8_t> &file) {
	std::vector<uint8_t> out = { (uint8_t)format };
	out.insert(out.end(), file.begin(), file.end());
	return out;
}

std::vector<uint8_t> listedSeed(unsigned kind, uint16_t id, const std::vector<uint8_t> &list,
                                const std::vector<uint8_t> &file) {
	ByteWriter w;
	w.u8(kind).be16(id).be16((unsigned)list.size()).raw(list).raw(file);
	return seed(kListed, w.bytes());
}

std::vector<std::vector<uint8_t>> seeds() {
	std::vector<uint8_t> text(3000);
	for (size_t i = 0; i < text.size(); i++)
		text[i] = (uint8_t)("the room of the tower "[i % 22] + (i / 500));
	std::vector<std::vector<uint8_t>> out = { seed(kCrunched, crunch(text)) };

	PackedIndex packed;
	packed.put(1, text, 1);
	packed.put(2, std::vector<uint8_t>(text.begin(), text.begin() + 300), 1, true);
	const std::vector<uint8_t> index = packed.index.bytes(), data = packed.data.bytes();
	ByteWriter both;
	both.be16((unsigned)index.size()).raw(index).raw(data);
	out.push_back(seed(kPacked, both.bytes()));

	// Two icons behind their offsets, as nibbles and as packed planes.
	std::vector<uint8_t> pixels(24 * 24);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)((i / 3 + i / 24) % 16);
	const std::vector<uint8_t> nibbles = nibbleIcon(pixels, 24, 12);
	const std::vector<uint8_t> planes = packIconPlanes(iconPlanes(pixels));
	for (size_t g = 0; g < kIconGameCount; g++) {
		const bool planar = kIconGames[g].platform == Common::kPlatformAmiga;
		const std::vector<uint8_t> &icon = planar ? planes : nibbles;
		ByteWriter file;
		file.u8((unsigned)g);
		if (planar)
			file.be32(8).be32(8 + (uint32_t)icon.size());
		else
			file.le16(4).le16(4 + (unsigned)icon.size());
		file.raw(icon).raw(icon);
		out.push_back(seed(kIcons, file.bytes()));
	}

	const int type = AGOS::kGameTypeWaxworks;
	out.push_back(listedSeed(0, 250, tableNameList({ { "TABLES01", { { 200, 299 } } } }),
	                         tableFile(type, { { 250, { Line(Script(type).end()) } } })));
	out.push_back(listedSeed(1, 0x8001, stripList({ { "TEXT01", 0x8003 } }),
	                         textFile({ "one", "two", "three", "spare" })));
	ItemRecord hall;
	hall.properties = { waxworks().database.room(0, {}) };
	out.push_back(listedSeed(2, 5, tableNameList({ { "ROOMS01", { { 3, 3 } } } }), roomsFile(type, { { 5, hall } })));

	std::vector<int16_t> tone(600);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (int16_t)((i / 8) % 2 ? 7000 : -7000);
	std::vector<uint8_t> bytes8(600);
	for (size_t i = 0; i < bytes8.size(); i++)
		bytes8[i] = (uint8_t)((i / 8) % 2 ? 0x40 : 0xC0);
	const std::vector<uint8_t> wav = wavSound(tone, 22050);
	ByteWriter wavs, vocs, raws;
	wavs.u8(0).raw(soundFile({ wav, wav }));
	vocs.u8(1).raw(soundFile({ vocSound(bytes8, 11025), vocSound(bytes8, 22050) }));
	raws.u8(2 | 8).raw(soundFile({ rawSound(bytes8), rawSound(bytes8) }, true));
	for (ByteWriter *w : { &wavs, &vocs, &raws })
		out.push_back(seed(kSounds, w->bytes()));

	// Voices 1 and 2 in file 1, one after the other.
	ByteWriter voiceIndex;
	voiceIndex.be16(1).be32(0).be16(1).be32((uint32_t)wav.size());
	ByteWriter voices;
	voices.be16((unsigned)voiceIndex.bytes().size()).raw(voiceIndex.bytes()).raw(wav).raw(wav);
	out.push_back(seed(kVoiceIndex, voices.bytes()));

	// Music 1 as XMIDI, music 2 as two standard MIDI songs.
	const unsigned first = kBundleGames[0].firstMusic;
	ByteWriter bundle;
	bundle.u8(1)
		.raw(bundleFile({ { first, xmidiSong({ 0x91, 0x40, 0x50, 0x10 }) },
		                  { first + 1, multipleSmf({ smfSong(0x40, 1), smfSong(0x42, 1) }) } },
		                first + 2));
	out.push_back(seed(kBundle, bundle.bytes()));

	// Two stings behind their offsets, the second played.
	const std::vector<uint8_t> sting = gmfSong(smfSong(0x40, 2), 2, true);
	ByteWriter stings;
	stings.u8(1).le16(4).le16(4 + (unsigned)sting.size()).raw(sting).raw(sting);
	out.push_back(seed(kStings, stings.bytes()));

	std::vector<uint8_t> sound(1500);
	for (size_t i = 0; i < sound.size(); i++)
		sound[i] = (uint8_t)((i / 9) % 2 ? 0x30 : 0xD0);
	ByteWriter packedSound, plainSound;
	packedSound.u8(0).raw(crunch(sound));
	plainSound.u8(1).raw(sound);
	out.push_back(seed(kZoneSounds, packedSound.bytes()));
	out.push_back(seed(kZoneSounds, plainSound.bytes()));
	return out;
}

TempGameDir &gameDir() {
	static TempGameDir dir("agos-fuzz-files");
	return dir;
}

std::unique_ptr<AGOS::AGOSEngine> engineOf(int gameId, int platform) {
	const AGOS::AGOSGameDescription *row = releaseRow(gameId, platform);
	return row ? makeEngine(&fuzzSystem(), row) : nullptr;
}

bool setUp() {
	fuzzSystem();
	if (getenv("AGOS_SEEDS"))
		AGOSFuzz::writeSeedsOnRequest(seeds());
	resetEngineEnvironment(gameDir().path());
	// Every file an input writes is there from the start, so that the
	// search path knows it whatever it keeps of the folder.
	for (const char *name : { "packed", "gfxindex.dat", "GFX1.VGA", "voices.idx", "voices1.dat", "simon2.gme", "STINGS1.MUS", "D3.out", "023.VGA" })
		gameDir().writeFile(name, std::vector<byte>());
	for (const IconGame &game : kIconGames) {
		std::unique_ptr<AGOS::AGOSEngine> e = engineOf(game.gameId, game.platform);
		if (e && e->getFileName(AGOS::kFileIcons))
			gameDir().writeFile(e->getFileName(AGOS::kFileIcons), std::vector<byte>());
	}
	for (const auto &file : waxworks().files())
		gameDir().writeFile(file.first, file.second);
	for (const Listed &listed : kListedFiles)
		gameDir().writeFile(listed.file, std::vector<byte>());
	return true;
}

void readCrunched(const std::vector<byte> &file) {
	gameDir().writeFile("packed", file);
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga);
	if (!e)
		return;
	uint32 size = 0;
	byte *data = e->readWholeFile("packed", size, true);
	fuzzCheck(data ? size <= AGOS::crunchedSizeLimit((uint32)file.size()) : !e->dataFault().empty());
	delete[] data;
}

void readPacked(FuzzInput &input) {
	const uint16 indexSize = input.frontBE16();
	gameDir().writeFile("gfxindex.dat", input.front(indexSize));
	gameDir().writeFile("GFX1.VGA", input.rest());
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(AGOS::kGameIdFeeble, Common::kPlatformAmiga);
	if (!e)
		return;
	for (unsigned record = 0; record < kRecordsTried; record++) {
		uint32 size = 0;
		byte *data = e->readPackedEntry("gfxindex.dat", "GFX%d.VGA", record, size);
		fuzzCheck(!data || size < e->vgaHeapSize());
		delete[] data;
	}
}

void drawIcons(FuzzInput &input) {
	const IconGame &game = kIconGames[input.frontByte() % kIconGameCount];
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(game.gameId, game.platform);
	if (!e)
		return;
	const char *name = e->getFileName(AGOS::kFileIcons);
	if (!name)
		return;
	gameDir().writeFile(name, input.rest());
	e->loadIcons();
	AGOS::WindowRecord *window = e->openWindow(0, 100, 30, 8, 0, 0, 15);
	for (unsigned icon = 0; icon < kIconsDrawn; icon++)
		e->drawIcon(window, icon, icon % 4 * 3, icon / 4);
}

void loadListed(FuzzInput &input) {
	const Listed &listed = kListedFiles[input.frontByte() % kListedCount];
	const uint16 id = input.frontBE16();
	const uint16 listSize = input.frontBE16();
	// The lists of the release as they were, then this input's.
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&fuzzSystem(), waxworks().row);
	if (!e)
		return;
	const std::map<std::string, std::vector<uint8_t>> files = waxworks().files();
	for (const Listed &other : kListedFiles) {
		const char *name = e->getFileName(other.list);
		fuzzCheck(name && files.count(name));
		gameDir().writeFile(name, other.list == listed.list ? input.front(listSize) : files.at(name));
	}
	gameDir().writeFile(listed.file, input.rest());
	e->loadGamePcFile();
	switch (listed.list) {
	case AGOS::kFileTableList:
		if (e->loadTablesIntoMem(id))
			e->getSubroutineByID(id);
		break;
	case AGOS::kFileStrip:
		e->fetchString(id);
		break;
	default:
		e->loadRoomItems(id);
		fuzzCheck(e->checkItemTree());
		fuzzCheck(e->itemHeapUsed() <= e->itemHeapSize());
		break;
	}
}

Audio::Mixer &mixer() {
	static Audio::Mixer *m = [] {
		Audio::Mixer *made = new Audio::Mixer();
		made->setReady(true);
		return made;
	}();
	return *m;
}

void mixAWhile() {
	byte samples[4 * 1024];
	for (int block = 0; block < 4; block++)
		Audio::Mixer::mixCallback(&mixer(), samples, sizeof(samples));
}

void playSounds(FuzzInput &input) {
	const uint8_t control = input.frontByte();
	const std::vector<byte> bytes = input.rest();
	Common::MemoryReadStream *file = new Common::MemoryReadStream(bytes.data(), (uint32)bytes.size());
	const bool bigEndian = (control & 8) != 0;
	std::unique_ptr<AGOS::BaseSound> sounds;
	switch (control % 8 % 5) {
	case 0:
		sounds.reset(new AGOS::WavSound(&mixer(), file, 0, bigEndian));
		break;
	case 1:
		sounds.reset(new AGOS::VocSound(&mixer(), file, 0, bigEndian));
		break;
	case 2:
		sounds.reset(new AGOS::RawSound(&mixer(), file, 0, bigEndian));
		break;
	case 3:
		sounds.reset(new AGOS::MP3Sound(&mixer(), file, 0, bigEndian));
		break;
	default:
		sounds.reset(new AGOS::VorbisSound(&mixer(), file, 0, bigEndian));
		break;
	}
	Audio::SoundHandle handle;
	for (uint sound = 0; sound < 3; sound++) {
		sounds->playSound(sound, sound + 1, &handle, Audio::Loop | Audio::Unsigned, 0);
		mixAWhile();
	}
	mixer().stopAll();
}

void playVoices(FuzzInput &input) {
	gameDir().writeFile("voices.idx", input.front(input.frontBE16()));
	gameDir().writeFile("voices1.dat", input.rest());
	fuzzSystem().setMixer(&mixer());
	{
		std::unique_ptr<AGOS::AGOSEngine> e = engineOf(AGOS::kGameIdSimon2Talkie, -1);
		if (e && e->sound()) {
			for (uint voice = 0; voice < 4; voice++) {
				e->sound()->playVoice(voice);
				mixAWhile();
			}
			e->sound()->stopAll();
		}
	}
	mixer().stopAll();
	fuzzSystem().setMixer(nullptr);
}

void playBundle(FuzzInput &input) {
	const uint8_t control = input.frontByte();
	const BundleGame &game = kBundleGames[control % (sizeof(kBundleGames) / sizeof(kBundleGames[0]))];
	gameDir().writeFile(game.file, input.rest());
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(game.gameId, Common::kPlatformPC);
	if (!e)
		return;
	e->openGameFile();
	e->loadMusic(control);
	for (int track = 0; track < 2; track++) {
		e->midi().startTrack(track);
		for (int tick = 0; tick < 100; tick++)
			AGOS::MidiPlayer::onTimer(&e->midi());
	}
	e->midi().stop();
}

void playStings(FuzzInput &input) {
	const uint8_t sting = input.frontByte();
	gameDir().writeFile("STINGS1.MUS", input.rest());
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	if (!e)
		return;
	e->setStingFileNumber(1);
	e->playSting(sting);
	for (int tick = 0; tick < 200; tick++)
		AGOS::MidiPlayer::onTimer(&e->midi());
	e->midi().stop();
}

void loadZoneSound(FuzzInput &input) {
	const bool plain = (input.frontByte() & 1) != 0;
	gameDir().writeFile(plain ? "023.VGA" : "D3.out", input.rest());
	std::unique_ptr<AGOS::AGOSEngine> e = plain ? engineOf(AGOS::kGameIdWaxworks, Common::kPlatformPC)
	                                            : engineOf(AGOS::kGameIdElvira1, Common::kPlatformAmiga);
	if (!e)
		return;
	e->loadVGASoundFile(plain ? 2 : 20, 3);
}

void play(const uint8_t *data, size_t size) {
	FuzzInput input(data, size);
	switch (input.frontByte() % kFormatCount) {
	case kCrunched:
		readCrunched(input.rest());
		break;
	case kPacked:
		readPacked(input);
		break;
	case kIcons:
		drawIcons(input);
		break;
	case kListed:
		loadListed(input);
		break;
	case kSounds:
		playSounds(input);
		break;
	case kVoiceIndex:
		playVoices(input);
		break;
	case kBundle:
		playBundle(input);
		break;
	case kStings:
		playStings(input);
		break;
	default:
		loadZoneSound(input);
		break;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	(void)ready;
	return ForkFuzz::runInReusedChild(1, [&] { play(data, size); }, data, size);
}
