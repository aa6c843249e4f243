/*
 * Feeds small hand-made inputs to the linear, appendable and compressed-file streams and compares
 * the samples that come out. readAll makes one read and keeps what was delivered, so successive
 * calls continue through the same stream and show where it wraps, runs dry or ends. Linear streams
 * mostly read from a local vector declared before them, while appendable streams take over heap
 * buffers and need the TestSystem of their fixture. The compressed-file tests write sound fixtures
 * to a temporary directory, which File must know about before a stream is opened by name.
 */
#include "sound/audiostream.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/str.h"
#include "test/support/sound_fixtures.h"
#include "test/support/audio_test_stream.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

using namespace Audio;

namespace {

// Calls readSamples once without retrying, so a short result stays visible to the test. Zero or a
// negative count gives an empty vector, and the 0x5555 filler shows up if the stream claims more
// samples than it wrote.
std::vector<int16> readAll(AudioStream &s, int n) {
	std::vector<int16> out(n, 0x5555);
	int got = s.readSamples(out.data(), n);
	out.resize(got > 0 ? got : 0);
	return out;
}

TEST(LinearStreamTest, DecodesEachSampleFormat) {
	// An 8-bit sample becomes the high byte of a 16-bit one: unsigned 0xFF is (255 - 128) * 256 =
	// 32512, the same as signed 0x7F. Unsigned 16-bit data is shifted down by 0x8000, so 0x8000 is
	// silence.
	struct Case {
		byte flags;
		std::vector<byte> data;
		std::vector<int16> samples;
	} cases[] = {
		{Unsigned, {0x80, 0xFF, 0x00}, {0, 32512, -32768}},
		{0, {0x80, 0x7F, 0x00, 0x01}, {-32768, 32512, 0, 256}},
		{Unsigned | LittleEndian, {0x80, 0xFF, 0x00}, {0, 32512, -32768}},  // no byte order for 8 bits
		{LittleEndian, {0x80, 0x01}, {-32768, 256}},
		{Bits16, {0x12, 0x34, 0xFF, 0xFE}, {0x1234, -2}},
		{Bits16 | LittleEndian, {0x12, 0x34, 0xFE, 0xFF}, {0x3412, -2}},
		{Bits16 | Unsigned, {0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF}, {0, -32768, 32767}},
		{Bits16 | Unsigned | LittleEndian, {0x00, 0x80, 0x34, 0x12}, {0, 0x1234 - 0x8000}},
		{Stereo, {0x01, 0xFF}, {256, -256}},
		{Stereo | Unsigned, {0x80, 0x81}, {0, 256}},
		{Stereo | Bits16, {0x00, 0x01, 0x80, 0x00}, {1, -32768}},
		{Stereo | Bits16 | LittleEndian, {0x00, 0x01, 0x80, 0x00}, {256, 128}},
		{Stereo | Bits16 | Unsigned, {0x80, 0x01, 0x7F, 0xFF}, {1, -1}},
		{Stereo | Bits16 | Unsigned | LittleEndian, {0x01, 0x80, 0xFF, 0x7F}, {1, -1}},
	};
	for (const Case &c : cases) {
		std::unique_ptr<AudioStream> s(makeLinearInputStream(c.data.data(), c.data.size(), 11025, c.flags));
		ASSERT_TRUE(s) << (int)c.flags;
		EXPECT_EQ((c.flags & Stereo) != 0, s->isStereo()) << (int)c.flags;
		EXPECT_EQ(11025, s->getRate());
		EXPECT_FALSE(s->endOfData());
		// 16 is more than any case holds, so this read also runs into the end of the data, and a
		// surplus sample would make the vectors differ.
		EXPECT_EQ(c.samples, readAll(*s, 16)) << "flags " << (int)c.flags;
		EXPECT_TRUE(s->endOfData());
		EXPECT_TRUE(s->endOfStream());
		// No samples are asked for, so the null buffer must not be touched.
		EXPECT_EQ(0, s->readSamples(nullptr, 0));
		int16 dummy;
		EXPECT_EQ(0, s->readSamples(&dummy, 1)) << "at the end";
	}
}

TEST(LinearStreamTest, ShortReadsContinueWhereTheyStopped) {
	std::vector<byte> data = {1, 2, 3, 4, 5, 6, 7};
	std::unique_ptr<AudioStream> s(makeLinearInputStream(data.data(), data.size(), 8000, 0));
	EXPECT_EQ((std::vector<int16>{256, 512, 768}), readAll(*s, 3));
	// A negative count must not move the position either: the next read goes on with the fourth
	// byte, 4 * 256 = 1024.
	EXPECT_EQ(0, s->readSamples(nullptr, -4));
	EXPECT_EQ((std::vector<int16>{1024, 1280, 1536, 1792}), readAll(*s, 10));
	EXPECT_TRUE(s->endOfData());
}

TEST(LinearStreamTest, LoopPlaysWholeBufferThenLoopRange) {
	std::vector<byte> data = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	// The loop end is exclusive, so the range is bytes 4 to 9. Playback still starts at byte 0,
	// not at the loop start.
	std::unique_ptr<AudioStream> s(makeLinearInputStream(data.data(), data.size(), 8000, Loop, 4, 10));
	std::vector<int16> expected;
	// All ten bytes, the range once, then four bytes of it again: a single read of 20 has to cross
	// the wrap twice.
	for (int b : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7})
		expected.push_back((int16)(b * 256));
	EXPECT_EQ(expected, readAll(*s, 20));
	std::vector<int16> next = readAll(*s, 3);
	EXPECT_EQ((std::vector<int16>{8 * 256, 9 * 256, 4 * 256}), next);
	// Reads of 7 over a range of 6 shift the wrap by one place each time, so it falls at each
	// position within a read, and none may come back short.
	for (int i = 0; i < 100; i++)
		ASSERT_EQ(7, (int)readAll(*s, 7).size());
	EXPECT_FALSE(s->endOfData());
	EXPECT_FALSE(s->endOfStream());
}

TEST(LinearStreamTest, LoopRangeEdgeCases) {
	std::vector<byte> data(200);
	// Each byte holds its own index, so the first sample after the wrap tells where the loop
	// started: byte 50 reads as 50 * 256.
	for (size_t i = 0; i < data.size(); i++)
		data[i] = (byte)i;
	struct Case {
		uint32 loopStart, loopEnd;
		bool loops;
		int16 firstAfterWrap;
	} cases[] = {
		{0, 0, true, 0},            // loopEnd 0 stands for the whole buffer
		{100, 100, false, 0},       // an empty loop plays once
		{50, 0, true, 50 * 256},
		{0, 500, true, 0},          // past the data: cut to it
		{300, 200, false, 0},       // start after the end: plays once
	};
	for (const Case &c : cases) {
		std::unique_ptr<AudioStream> s(makeLinearInputStream(data.data(), data.size(), 8000, Loop, c.loopStart, c.loopEnd));
		// The first pass is the whole buffer whatever the range says; the single read after it
		// shows whether the stream wrapped or ended.
		EXPECT_EQ(200u, readAll(*s, 200).size());
		std::vector<int16> after = readAll(*s, 1);
		if (c.loops) {
			ASSERT_EQ(1u, after.size()) << c.loopStart << ".." << c.loopEnd;
			EXPECT_EQ(c.firstAfterWrap, after[0]);
			EXPECT_FALSE(s->endOfData());
		} else {
			EXPECT_TRUE(after.empty()) << c.loopStart << ".." << c.loopEnd;
			EXPECT_TRUE(s->endOfData());
		}
	}
}

TEST(LinearStreamTest, PartialLastFrameIsDropped) {
	// 16-bit stereo frames are 4 bytes; 7 bytes hold one whole frame.
	std::vector<byte> data = {0, 1, 0, 2, 0, 3, 0};
	std::unique_ptr<AudioStream> s(makeLinearInputStream(data.data(), data.size(), 8000, Stereo | Bits16));
	EXPECT_EQ((std::vector<int16>{1, 2}), readAll(*s, 8));
	EXPECT_TRUE(s->endOfData());

	// The same in a loop: a range of 5 bytes shrinks to one frame.
	std::vector<byte> frames = {0, 1, 0, 2, 0, 3, 0, 4};
	std::unique_ptr<AudioStream> l(makeLinearInputStream(frames.data(), 8, 8000, Stereo | Bits16 | Loop, 0, 5));
	// The first pass plays both frames in full; only the repeats are held to the shortened range
	// of bytes 0 to 3.
	EXPECT_EQ((std::vector<int16>{1, 2, 3, 4, 1, 2, 1, 2}), readAll(*l, 8));
}

// A loop range from a sound's header that is not whole frames is as bad as
// data that is not: it is cut to whole frames, and the cut is reported.
TEST(LinearStreamTest, LoopRangeOfPartialFramesIsCutWithAWarning) {
	std::vector<byte> frames = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
	struct Case {
		byte flags;
		uint32 loopStart, loopEnd;
		// Loop offsets are in bytes, not samples. For 8-bit stereo from 2 to 7, bytes 2 to 5
		// remain (0, 2, 0, 3) and byte 6 is cut off.
		std::vector<int16> afterWrap;
	} cases[] = {
		{Stereo | Bits16, 0, 5, {1, 2, 1, 2}},     // 5 bytes: one 4-byte frame
		{Stereo | Bits16, 4, 11, {3, 4, 3, 4}},    // 7 bytes: one frame
		{Stereo, 2, 7, {0, 2 * 256, 0, 3 * 256}},  // 8-bit stereo, 5 bytes: two frames
		{Bits16, 2, 7, {2, 3, 2, 3}},              // 16-bit mono, 5 bytes: two samples
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		std::unique_ptr<AudioStream> s(
		    makeLinearInputStream(frames.data(), frames.size(), 8000, c.flags | Loop, c.loopStart, c.loopEnd));
		// The capture ends before anything is read, so the warning has to come while the stream is
		// being made.
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("makeLinearInputStream")) << c.loopStart << ".." << c.loopEnd;

		// 12 bytes are 6 samples of 16 bits or 12 of 8 bits. The first pass must be used up
		// exactly, so that the next read begins at the loop start.
		const int whole = (int)frames.size() / ((c.flags & Bits16) ? 2 : 1);
		EXPECT_EQ((size_t)whole, readAll(*s, whole).size());
		EXPECT_EQ(c.afterWrap, readAll(*s, 4)) << c.loopStart << ".." << c.loopEnd;
	}

	// A range of whole frames says nothing.
	testing::internal::CaptureStderr();
	std::unique_ptr<AudioStream> s(makeLinearInputStream(frames.data(), frames.size(), 8000, Stereo | Bits16 | Loop, 4, 12));
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(LinearStreamTest, AutoFreeReleasesMallocBuffer) {
	// Leak detection fails the run if the buffer is not freed.
	byte *data = (byte *)malloc(64);
	// 0x80 is silence in unsigned 8-bit data, hence the 64 zeros expected below.
	memset(data, 0x80, 64);
	// With AutoFree the stream owns the buffer and frees it, so the test must not.
	AudioStream *s = makeLinearInputStream(data, 64, 8000, Unsigned | AutoFree);
	EXPECT_EQ(std::vector<int16>(64, 0), readAll(*s, 64));
	delete s;
}

// Buffers for queueBuffer come from new[] because the stream takes them over and releases them. An
// empty list still gives a real allocation that has to be released.
byte *newBuffer(std::initializer_list<byte> bytes) {
	byte *b = new byte[bytes.size()];
	std::copy(bytes.begin(), bytes.end(), b);
	return b;
}

// The system is a fixture member, so it exists before a test body makes its stream and goes only
// after that stream is destroyed.
class AppendableStreamTest : public testing::Test {
protected:
	TestSystem _system;  // the stream's mutex comes from the platform
};

TEST_F(AppendableStreamTest, PlaysQueuedBuffersInOrderAcrossBoundaries) {
	std::unique_ptr<AppendableAudioStream> s(makeAppendableAudioStream(22050, 0));
	EXPECT_TRUE(s->endOfData());
	// An empty queue is the end of the data for now, but not of the stream, since more may be
	// queued until finalize is called.
	EXPECT_FALSE(s->endOfStream());
	EXPECT_EQ(22050, s->getRate());
	EXPECT_FALSE(s->isStereo());

	byte *first = new byte[100];
	byte *second = new byte[50];
	memset(first, 1, 100);
	memset(second, 2, 50);
	s->queueBuffer(first, 100);
	s->queueBuffer(second, 50);
	EXPECT_FALSE(s->endOfData());

	// One read takes 100 samples from the first buffer and 20 from the second. Index 99 is the
	// last of the 1s (256), index 100 the first of the 2s (512), and 30 samples are left.
	std::vector<int16> got = readAll(*s, 120);
	ASSERT_EQ(120u, got.size());
	EXPECT_EQ(256, got[99]);
	EXPECT_EQ(512, got[100]);
	EXPECT_EQ(30u, readAll(*s, 100).size());
}

TEST_F(AppendableStreamTest, EndsOnlyAfterFinalizeAndEmptyQueue) {
	std::unique_ptr<AppendableAudioStream> s(makeAppendableAudioStream(8000, Unsigned));
	s->queueBuffer(newBuffer({0x80, 0x90}), 2);
	EXPECT_EQ((std::vector<int16>{0, 0x1000}), readAll(*s, 2));
	// The used-up buffer stays queued until the next read reaches it.
	EXPECT_FALSE(s->endOfData());
	s->finalize();
	// Finalizing alone does not end the stream while the used-up buffer is queued; the empty read
	// below is what drops it.
	EXPECT_FALSE(s->endOfStream());
	EXPECT_TRUE(readAll(*s, 2).empty());
	EXPECT_TRUE(s->endOfData());
	EXPECT_TRUE(s->endOfStream());
}

TEST_F(AppendableStreamTest, RunsDryAndRefills) {
	std::unique_ptr<AppendableAudioStream> s(makeAppendableAudioStream(8000, Bits16 | Stereo | LittleEndian));
	EXPECT_TRUE(s->isStereo());
	// Reading from an empty queue gives no samples and does no harm: the same stream plays on once
	// buffers arrive.
	EXPECT_TRUE(readAll(*s, 4).empty());
	EXPECT_TRUE(s->endOfData());
	EXPECT_FALSE(s->endOfStream());
	s->queueBuffer(newBuffer({0x01, 0x00, 0xFF, 0xFF}), 4);
	// An empty buffer between two full ones must be passed over within the same read and not be
	// taken for the end of the queue.
	s->queueBuffer(newBuffer({}), 0);
	s->queueBuffer(newBuffer({0x00, 0x80, 0xFF, 0x7F}), 4);
	EXPECT_EQ((std::vector<int16>{1, -1, -32768, 32767}), readAll(*s, 8));
	// Destroyed with buffers still queued: they are released (leak check).
	s->queueBuffer(newBuffer({1, 2, 3, 4}), 4);
	s->queueBuffer(newBuffer({1, 2, 3, 4, 5, 6, 7, 8}), 8);
}

TEST_F(AppendableStreamTest, PartialFrameOfQueuedBufferIsDropped) {
	std::unique_ptr<AppendableAudioStream> s(makeAppendableAudioStream(8000, Bits16 | Stereo));
	// One 4-byte frame and 2 bytes left over. The leftover must neither come out in the second
	// read nor keep the queue from counting as empty.
	s->queueBuffer(newBuffer({0, 1, 0, 2, 0, 3}), 6);
	EXPECT_EQ((std::vector<int16>{1, 2}), readAll(*s, 8));
	EXPECT_TRUE(readAll(*s, 8).empty());
	EXPECT_TRUE(s->endOfData());
}

TEST_F(AppendableStreamTest, QueueAfterFinalizeIsFatal) {
	std::unique_ptr<AppendableAudioStream> s(makeAppendableAudioStream(8000, 0));
	s->finalize();
	byte *b = new byte[2];
	// EXPECT_EXIT runs the call in a child process and checks its exit code and stderr there. In
	// this process b was never queued, so the test still has to delete it.
	EXPECT_EXIT(s->queueBuffer(b, 2), testing::ExitedWithCode(1), "Assertion failed");
	delete[] b;
}

class CompressedFileTest : public testing::Test {
protected:
	// _dir is a member, so it is set up before this body uses its path.
	CompressedFileTest() { Common::File::addDefaultDirectory(Common::String(_dir.path().c_str())); }
	// The directory list is static and outlives the test; without the reset, later tests would
	// search this directory too.
	~CompressedFileTest() override { Common::File::resetDefaultDirectories(); }

	TempDir _dir{ "sound" };
};

TEST_F(CompressedFileTest, PrefersOggThenMp3) {
	std::vector<unsigned char> ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	std::vector<unsigned char> mp3 = readSoundFixture(SOUND_FIXTURE_MP3);
	_dir.writeFile("both.ogg", ogg);
	_dir.writeFile("both.mp3", mp3);
	_dir.writeFile("onlymp3.mp3", mp3);
	_dir.writeFile("onlyogg.ogg", ogg);

	struct Case {
		const char *basename;
		// The rate tells which file was opened: the Ogg fixture has 11025 Hz, the MP3 one 22050
		// Hz.
		int rate;  // 0: no stream
	} cases[] = {
		{"both", 11025},      // the Ogg Vorbis file
		{"onlymp3", 22050},
		{"onlyogg", 11025},
		{"missing", 0},
		{"both.ogg", 0},      // the extension is always added
	};
	for (const Case &c : cases) {
		std::unique_ptr<AudioStream> s(AudioStream::openCompressedFile(Common::String(c.basename)));
		if (c.rate == 0) {
			EXPECT_EQ(nullptr, s.get()) << c.basename;
		} else {
			ASSERT_TRUE(s) << c.basename;
			EXPECT_EQ(c.rate, s->getRate()) << c.basename;
		}
	}
}

TEST_F(CompressedFileTest, PassesWindowAndLoopsOn) {
	_dir.writeFile("track.ogg", readSoundFixture(SOUND_FIXTURE_OGG));
	std::unique_ptr<AudioStream> s(AudioStream::openCompressedFile(Common::String("track"), 1000, 500, 2));
	ASSERT_TRUE(s);
	std::vector<int16> pcm = drainStream(*s, 200000);
	// Half a second, twice, at 11025 Hz in stereo is 22050 samples. The tolerance of 2205 samples
	// is a tenth of a second.
	EXPECT_NEAR(2 * 0.5 * 11025 * 2, (double)pcm.size(), 0.1 * 11025 * 2);
}

TEST_F(CompressedFileTest, MissingFileIsReportedAtDebugLevelOne) {
	// The debug level is global, so it is put back below. The null check is an EXPECT, not an
	// ASSERT, so that the restore is reached even if it fails.
	const int level = gDebugLevel;
	gDebugLevel = 1;
	testing::internal::CaptureStdout();
	EXPECT_EQ(nullptr, AudioStream::openCompressedFile(Common::String("nothing")));
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	EXPECT_NE(std::string::npos, out.find("AudioStream: Could not open compressed AudioFile nothing")) << out;
}

TEST_F(CompressedFileTest, BrokenOggDoesNotFallBackToMp3) {
	// No Ogg page can start with these bytes, but the file exists, and that settles the choice of
	// decoder. The result is null although a good MP3 of the same name lies beside it.
	_dir.writeFile("bad.ogg", std::vector<unsigned char>(3000, 0x42));
	_dir.writeFile("bad.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	EXPECT_EQ(nullptr, AudioStream::openCompressedFile(Common::String("bad")));
}

} // End of anonymous namespace
