/*
 * Starts engines on made-up releases and checks what the sound resource loader makes of the
 * samples put in them. startWithSounds() swaps the same resources into the wanted files of a
 * release; load() then fetches one by number and keeps a copy of its samples. The decoding depends
 * on the release, on a header found in the resource or on a patch file, so each test picks the
 * release row whose format it is after. One test goes on through the player to the mixer, and the
 * last covers the second game's list of effect tables.
 */
#include "engines/saga/sndres.h"
#include "engines/saga/events.h"

#include "test/engines/saga/resource_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/voc_writer.h"
#include "test/support/wav_writer.h"
#include "test/support/recording_midi_driver.h"

#include "sound/mixer.h"

#include <stdlib.h>

using namespace SagaFixture;

namespace {

class SagaSoundResourceTest : public SagaEngineTest {
protected:
	// The release in `row` with these resources in the file of `fileType`.
	Saga::SagaEngine *startWithSounds(int row, uint16 fileType, const std::vector<Bytes> &sounds) {
		// files and the description's entries are walked with one index, so filesOfRow() must keep
		// the order of the entries.
		std::vector<GameFile> files = filesOfRow(row);
		const Common::DetectionFileEntry *entries = Saga::description(row).desc.files;
		// The resource file must be written in the release's byte order, or the engine would
		// misread its table.
		const bool bigEndian = (Saga::description(row).features & Saga::kGameFeatureBigEndianData) != 0;
		// fileType is a mask: a file with at least one of its bits gets the sounds, so two types
		// in one call fill both files alike.
		for (size_t i = 0; i < files.size(); ++i)
			if (entries[i].fileType & fileType)
				files[i].bytes = resourceFileBytes(padded(sounds), bigEndian);
		writeRelease(row, files);
		return start();
	}
	struct Loaded {
		bool ok;
		Saga::SoundBuffer buffer;
		Bytes samples;
	};
	// The sample memory is freed here, so after the call a test reads the bytes from samples and
	// only the format fields from buffer.
	static Loaded load(Saga::SagaEngine *engine, Saga::ResourceContext *context, int number) {
		Loaded l;
		l.ok = engine->_sndRes->load(context, number, l.buffer, false);
		// A load can succeed without samples; the copy is then skipped and samples stays empty.
		if (l.ok && l.buffer.buffer)
			l.samples.assign(l.buffer.buffer, l.buffer.buffer + l.buffer.size);
		if (l.ok)
			free(l.buffer.buffer);
		return l;
	}
};

TEST_F(SagaSoundResourceTest, CreativeVoiceReleasesSniffWaveFilesAndRefuseGarbage) {
	// Five samples, an odd count, so that the rounding to an even size shows below.
	const Bytes voc = TestSupport::vocFile(Bytes({ 0x80, 0x90, 0xA0, 0xB0, 0xC0 }), 10000);
	// 22050 samples at 22050 Hz last exactly one second: 44100 bytes of data and a length of 1000
	// ms.
	const Bytes wav = TestSupport::wavFile(std::vector<int16>(22050, 0x1234), 22050);
	Saga::SagaEngine *engine = startWithSounds(0, Saga::kFileTypeVoices, { voc, wav, Bytes(20, 'x') });
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::SndRes &sndRes = *engine->_sndRes;
	ASSERT_EQ(sndRes.voiceContext(), sndRes.effectsContext()) << "the demo keeps both in one file";

	Loaded v = load(engine, sndRes.voiceContext(), 0);
	ASSERT_TRUE(v.ok);
	EXPECT_EQ(10000, v.buffer.frequency);
	EXPECT_EQ(8, v.buffer.sampleBits);
	EXPECT_FALSE(v.buffer.isSigned);
	EXPECT_EQ(Bytes({ 0x80, 0x90, 0xA0, 0xB0 }), v.samples) << "rounded down to an even size";

	Loaded w = load(engine, sndRes.voiceContext(), 1);
	ASSERT_TRUE(w.ok);
	EXPECT_EQ(22050, w.buffer.frequency);
	EXPECT_EQ(16, w.buffer.sampleBits);
	EXPECT_EQ(44100u, w.buffer.size);
	// The low byte of 0x1234 comes first, so the samples stay little-endian.
	EXPECT_EQ(0x34, w.samples[0]);
	EXPECT_EQ(1000, sndRes.voiceLengthMs(1));

	EXPECT_FALSE(load(engine, sndRes.voiceContext(), 2).ok) << "no Creative Voice header";
	EXPECT_FALSE(load(engine, sndRes.voiceContext(), -1).ok);
	// A voice that can't be decoded has the length -1, which keeps it apart from a very short one,
	// whose length is 0.
	EXPECT_EQ(-1, sndRes.voiceLengthMs(2));

	ASSERT_EQ(63, sndRes._fxTableLen);
	EXPECT_EQ(51, sndRes._fxTable[14].resourceNumber);
	EXPECT_EQ(32, sndRes._fxTable[14].volume);
	EXPECT_EQ(73, sndRes._fxTable[62].resourceNumber);

	// Bank 0 can be selected again without harm, while a bank whose file the release lacks ends
	// the program.
	sndRes.selectVoiceBank(0);
	EXPECT_DEATH(sndRes.selectVoiceBank(1), "SndRes::SndRes resource context not found");
}

TEST_F(SagaSoundResourceTest, RawAndAdpcmFormatsComeFromTheRelease) {
	// The Macintosh demo: VOX voices, 16-bit big-endian effects.
	const Bytes vox(11025, 0x17);
	// The mask names both types, so the voice and effect contexts hold these same three resources
	// and differ only in how they decode them.
	Saga::SagaEngine *engine = startWithSounds(1, Saga::kFileTypeVoices | Saga::kFileTypeEffects,
		{ vox, Bytes({ 1, 2, 3, 4, 5 }), TestSupport::wavFile({ 7, 8 }, 11025, 2) });
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::SndRes &sndRes = *engine->_sndRes;

	Loaded v = load(engine, sndRes.voiceContext(), 0);
	ASSERT_TRUE(v.ok);
	// A VOX byte holds two 4-bit codes and each becomes a 16-bit sample: 11025 bytes give 22050
	// samples, or 44100 bytes.
	EXPECT_EQ(44100u, v.buffer.size) << "four bytes out for each byte in";
	EXPECT_EQ(16, v.buffer.sampleBits);
	EXPECT_EQ(1000, sndRes.voiceLengthMs(0));

	Loaded raw = load(engine, sndRes.effectsContext(), 1);
	ASSERT_TRUE(raw.ok);
	EXPECT_EQ(Bytes({ 1, 2, 3, 4 }), raw.samples) << "five bytes: not sniffed, cut to even";
	EXPECT_TRUE(raw.buffer.isBigEndian);

	Loaded riff = load(engine, sndRes.voiceContext(), 2);
	ASSERT_TRUE(riff.ok) << "a RIFF file in a VOX context is a wave";
	EXPECT_TRUE(riff.buffer.stereo);
	EXPECT_EQ(11025, riff.buffer.frequency);
	// The samples 7 and 8 are the left and right halves of a single stereo frame, low byte first.
	EXPECT_EQ(Bytes({ 7, 0, 8, 0 }), riff.samples);
}

TEST_F(SagaSoundResourceTest, APatchFilesFormatWinsAndMacintoshSoundsDropTheirHeader) {
	// The Macintosh demo's voices are VOX; its patch for voice 4 is raw
	// big-endian PCM, taken as it stands.
	writeRelease(1, filesOfRow(1));
	_game.writeFile("p2_a.iaf", Bytes({ 1, 2, 3, 4, 5, 6 }));
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Loaded patched = load(engine, engine->_sndRes->voiceContext(), 4);
	ASSERT_TRUE(patched.ok);
	// As VOX the six bytes would have grown to 24.
	EXPECT_EQ(Bytes({ 1, 2, 3, 4, 5, 6 }), patched.samples) << "not decoded as VOX";
	EXPECT_TRUE(patched.buffer.isBigEndian);
	EXPECT_EQ(16, patched.buffer.sampleBits);
	// The first engine has to end before another release is written and started in the same
	// fixture.
	_driver.endEngine();

	// The Macintosh CD: 8-bit unsigned samples after a 36-byte header.
	const std::vector<MacResource> kVersion = { { "vers", 1, { 1 } } };
	// The header is filled with 0xEE, a value no sample has, so a header byte left in the result
	// would show. Three samples follow it, and the cut to an even size leaves two.
	Bytes macSound(36, 0xEE);
	macSound.insert(macSound.end(), { 0x81, 0x82, 0x83 });
	// The second sound is 10 bytes long, less than the 36 of the header alone.
	const std::vector<Bytes> sounds = { macSound, Bytes(10, 0xEE) };
	writeRelease(3, {
		{ "ruz resources.bin", macBinaryBytes(resourceFileBytes(gameResources(3, { { 1 } }), true), kVersion) },
		{ "ruz scripts.bin", macBinaryBytes(resourceFileBytes({ { 3 } }, true), kVersion) },
		{ "ruz sounds.bin", macBinaryBytes(resourceFileBytes(sounds, true), kVersion) },
		{ "ruz music.bin", macBinaryBytes(Bytes(20, 0), { { "Midi", 0, { 1 } } }) },
		{ "ruz voices.bin", macBinaryBytes(resourceFileBytes(sounds, true), kVersion) },
	});
	engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Loaded mac = load(engine, engine->_sndRes->effectsContext(), 0);
	ASSERT_TRUE(mac.ok);
	EXPECT_EQ(Bytes({ 0x81, 0x82 }), mac.samples) << "the header dropped, cut to even";
	EXPECT_EQ(22050, mac.buffer.frequency);
	EXPECT_EQ(8, mac.buffer.sampleBits);
	EXPECT_FALSE(mac.buffer.isSigned);
	// 2 samples at 22050 Hz last about 0.09 ms, which is cut to 0 and not reported as the -1 of a
	// failure.
	EXPECT_EQ(0, engine->_sndRes->voiceLengthMs(0)) << "two samples are no millisecond";
	expectWarning([&] { EXPECT_FALSE(load(engine, engine->_sndRes->voiceContext(), 1).ok); },
		"SndRes::load sound 1 shorter than its header");
}

TEST_F(SagaSoundResourceTest, VoicesAndEffectsPlayDecodedAndBadOnesOnlyWarn) {
	const Bytes voc = TestSupport::vocFile(Bytes(4000, 0xC0), 22050);
	// Row 0 keeps voices and effects in one file, so the numbers 0 and 1 mean the same good and
	// bad resource to playVoice() and playSound().
	Saga::SagaEngine *engine = startWithSounds(0, Saga::kFileTypeVoices, { voc, Bytes(20, 'x') });
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Audio::Mixer *mixer = sagaSystem().getMixer();
	Saga::SndRes &sndRes = *engine->_sndRes;

	struct Case {
		const char *name;
		std::function<void()> play;
		const char *warning;
		bool sounds;
	} cases[] = {
		{ "voice", [&] { sndRes.playVoice(0); }, "", true },
		{ "effect", [&] { sndRes.playSound(0, 64, false); }, "", true },
		{ "bad voice", [&] { sndRes.playVoice(1); }, "Failed to load voice", false },
		{ "bad effect", [&] { sndRes.playSound(1, 64, true); }, "Failed to load sound", false },
		{ "a voice past the file", [&] { sndRes.playVoice(5000); }, "SndRes::load sound 5000 is not in", false },
		// A voice event speaks whatever its operation.
		{ "voice event", [&] {
			// The event is queued and then processed with no time passed, which must be enough to
			// start the voice.
			Saga::Event event;
			event.type = Saga::kEvTOneshot;
			event.code = Saga::kVoiceEvent;
			event.op = 0;
			engine->_events->queueEvent(event);
			engine->_events->process(0);
		}, "", true },
	};
	for (const Case &c : cases) {
		expectWarning(c.play, c.warning);
		// Voices are looked for under the effects type too, since that is the type they play as.
		EXPECT_EQ(c.sounds, mixer->hasActiveChannelOfType(Audio::SFX)) << c.name;
		mixer->stopAll();
	}
	EXPECT_EQ(-1, sndRes.voiceLengthMs(5000));
}

} // End of anonymous namespace

namespace {

// The second game's effects come with its chapters: at the start only the
// list of each chapter's effect table is read.
TEST_F(SagaSoundResourceTest, TheSecondGameReadsItsChaptersEffectTablesAtTheStart) {
	// The four bytes are two little-endian numbers: 0x012C is 300, and 0xFFFE is -2 when read as
	// signed. Read as unsigned, the second would be 65534.
	GameSpec game;
	game.row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
	game.module = idleModuleSpec();
	game.effects[kSecondGameEffectNumbers] = { 0x2C, 0x01, 0xFE, 0xFF };
	writeRelease(game.row, gameFiles(game));
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const Saga::SndRes &sndRes = *engine->_sndRes;
	ASSERT_EQ(2, sndRes._fxTableIDsLen);
	EXPECT_EQ(300, sndRes._fxTableIDs[0]);
	EXPECT_EQ(-2, sndRes._fxTableIDs[1]) << "signed numbers";
	EXPECT_EQ(0, sndRes._fxTableLen) << "no effects before a chapter";
	_driver.endEngine();

	// An empty list is refused while the engine starts, so the whole start() stands inside the
	// death check.
	game.effects[kSecondGameEffectNumbers] = {};
	writeRelease(game.row, gameFiles(game));
	EXPECT_DEATH(start(), "Sndres::SndRes can't read SfxIDs table");
}

} // End of anonymous namespace
