/*
 * Checks the sample rate converters through their factory: known samples go from a test stream
 * into flow(), and the stereo pairs it leaves in the buffer are compared. flow() adds to what the
 * buffer holds, so some tests prefill it to tell mixed frames from untouched ones. Equal rates,
 * whole-number ratios and other ratios give three different converter classes, so several tests
 * run one rate of each sort. Streams and converters keep their position between calls, so each
 * case starts with new ones.
 */
#include "sound/rate.h"

#include "test/support/audio_test_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Audio;

namespace {

// Flows osamp frames into a fresh output buffer filled with fill.
std::vector<int16> flowFrames(RateConverter &conv, Audio::AudioStream &in, uint osamp, uint16 vl = 256,
                              uint16 vr = 256, int16 fill = 0) {
	// Two values per frame, since the output is stereo even for mono input. flow() returns 0 even
	// when the input runs dry, so a short result shows only as frames that still hold fill.
	std::vector<int16> out(osamp * 2, fill);
	EXPECT_EQ(0, conv.flow(in, out.data(), osamp, vl, vr));
	return out;
}

TEST(RateConverterTest, FactoryPicksConverterByRates) {
	// Equal rates win first and give a copy. Then an input rate that is a multiple of the output
	// rate gives the simple converter (44100 % 22050 is 0), and the rest interpolate. Doubling is
	// therefore linear: 11025 % 22050 is not 0.
	struct Case {
		uint in, out;
		bool stereo, reverse;
		const char *kind;
	} cases[] = {
		{22050, 22050, false, false, "copy-mono"},
		{22050, 22050, true, false, "copy-stereo"},
		{22050, 22050, true, true, "copy-reversed"},
		{22050, 22050, false, true, "copy-mono"},  // a mono input is never swapped
		{44100, 22050, false, false, "simple-mono"},
		{44100, 22050, true, true, "simple-reversed"},
		{0, 22050, false, false, "simple-mono"},   // 0 is a multiple of anything
		{11025, 22050, false, false, "linear-mono"},
		{8000, 22050, true, false, "linear-stereo"},
		{22050, 44100, true, true, "linear-reversed"},
		{100000, 100000, false, false, "copy-mono"},  // equal rates have no limit
	};
	for (const Case &c : cases) {
		std::unique_ptr<RateConverter> conv(makeRateConverter(c.in, c.out, c.stereo, c.reverse));
		// Stays if no cast matches, so an unexpected class shows in the failure message.
		const char *kind = "?";
		if (dynamic_cast<CopyRateConverter<false, false> *>(conv.get()))
			kind = "copy-mono";
		else if (dynamic_cast<CopyRateConverter<true, false> *>(conv.get()))
			kind = "copy-stereo";
		else if (dynamic_cast<CopyRateConverter<true, true> *>(conv.get()))
			kind = "copy-reversed";
		else if (dynamic_cast<SimpleRateConverter<false, false> *>(conv.get()))
			kind = "simple-mono";
		else if (dynamic_cast<SimpleRateConverter<true, true> *>(conv.get()))
			kind = "simple-reversed";
		else if (dynamic_cast<LinearRateConverter<false, false> *>(conv.get()))
			kind = "linear-mono";
		else if (dynamic_cast<LinearRateConverter<true, false> *>(conv.get()))
			kind = "linear-stereo";
		else if (dynamic_cast<LinearRateConverter<true, true> *>(conv.get()))
			kind = "linear-reversed";
		EXPECT_STREQ(c.kind, kind) << c.in << " -> " << c.out;
		EXPECT_EQ(0, conv->drain());
	}
}

TEST(RateConverterTest, CopyAddsMonoToBothSides) {
	TestAudioStream in({100, -200, 300}, 22050);
	std::unique_ptr<RateConverter> conv(makeRateConverter(22050, 22050, false));
	std::vector<int16> out = flowFrames(*conv, in, 3, 256, 256, 10);
	EXPECT_EQ((std::vector<int16>{110, 110, -190, -190, 310, 310}), out);
}

TEST(RateConverterTest, SimpleTakesEveryKthFrameStartingAtOne) {
	// Sample i is i * 100, so the output values name the input frames taken: 1, 3, 5, 7 and 9.
	TestAudioStream in(rampSamples(20, 0, 100), 44100);
	std::unique_ptr<RateConverter> conv(makeRateConverter(44100, 22050, false));
	std::vector<int16> out = flowFrames(*conv, in, 5);
	EXPECT_EQ((std::vector<int16>{100, 100, 300, 300, 500, 500, 700, 700, 900, 900}), out);
}

TEST(RateConverterTest, LinearDoublingInterpolatesMidpoints) {
	// Each output frame advances half an input frame. The sixth sits at 2.5 and needs frames 2 and
	// 3, so four inputs are just enough: -1000 + 1003 / 2 is -498.5, which comes out as -498.
	TestAudioStream in({0, 1000, -1000, 3}, 11025);
	std::unique_ptr<RateConverter> conv(makeRateConverter(11025, 22050, false));
	std::vector<int16> out = flowFrames(*conv, in, 6);
	// frame 0, mid(0,1), frame 1, mid(1,2), frame 2, mid(2,3) (rounded
	// toward the next frame).
	std::vector<int16> left;
	for (size_t i = 0; i < out.size(); i += 2) {
		EXPECT_EQ(out[i], out[i + 1]);
		left.push_back(out[i]);
	}
	EXPECT_EQ((std::vector<int16>{0, 500, 1000, 0, -1000, -498}), left);
}

TEST(RateConverterTest, LinearFollowsFractionalIncrementOnRamp) {
	// 8000 -> 22050: increment 23777 / 65536 of an input frame per output
	// frame. Interpolating a ramp gives the ramp at the output position.
	const int step = 16;
	TestAudioStream in(rampSamples(2000, 0, step), 8000);
	std::unique_ptr<RateConverter> conv(makeRateConverter(8000, 22050, false));
	std::vector<int16> out = flowFrames(*conv, in, 3000);
	for (uint i = 0; i < 3000; i++) {
		// Uses the truncated increment (8000 * 65536 / 22050 is 23777.23), so the expected
		// position does not drift from the converter's over 3000 frames.
		const double pos = (double)i * 23777.0 / 65536.0;
		EXPECT_NEAR(pos * step, out[i * 2], 1.0) << "frame " << i;
	}
}

TEST(RateConverterTest, StereoChannelsAndReversal) {
	struct Case {
		uint in, out;
		std::vector<int16> input;
		std::vector<int16> normal, reversed;
	} cases[] = {
		{22050, 22050, {1, 2, 3, 4}, {1, 2, 3, 4}, {2, 1, 4, 3}},
		{44100, 22050, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 4, 7, 8}, {4, 3, 8, 7}},
		{11025, 22050, {0, 0, 100, 200}, {0, 0, 50, 100}, {0, 0, 100, 50}},
	};
	for (const Case &c : cases) {
		for (bool reverse : {false, true}) {
			// Flowing consumes the stream, so each direction gets its own. At 44100 the frames
			// taken are 1 and 3, {3, 4} and {7, 8}; reversal swaps the two sides within a frame
			// and keeps the frame order.
			TestAudioStream in(c.input, c.in, true);
			std::unique_ptr<RateConverter> conv(makeRateConverter(c.in, c.out, true, reverse));
			std::vector<int16> out = flowFrames(*conv, in, 2);
			EXPECT_EQ(reverse ? c.reversed : c.normal, out) << c.in << " reverse " << reverse;
		}
	}
}

TEST(RateConverterTest, VolumesScaleEachSideAndClamp) {
	// 256 is full volume: sample * volume / 256 is added to the existing value and the sum is
	// clamped to int16. 30000 at volume 200 adds 23437, and 53437 becomes 32767. In the last case
	// the product is -2147450880, just inside a 32-bit int.
	struct Case {
		int16 sample, existing;
		uint16 vl, vr;
		int16 left, right;
	} cases[] = {
		{1000, 0, 256, 256, 1000, 1000},
		{1000, 0, 128, 0, 500, 0},          // volume 0 adds nothing on that side
		{-1001, 0, 128, 256, -500, -1001},  // division truncates toward zero
		{32767, 32767, 256, 256, 32767, 32767},
		{-32768, -32768, 256, 256, -32768, -32768},
		{30000, 30000, 200, 255, 32767, 32767},
		{-32768, 0, 65535, 1, -32768, -128},  // the largest product still fits
	};
	for (const Case &c : cases) {
		TestAudioStream in({c.sample}, 22050);
		std::unique_ptr<RateConverter> conv(makeRateConverter(22050, 22050, false));
		std::vector<int16> out = flowFrames(*conv, in, 1, c.vl, c.vr, c.existing);
		EXPECT_EQ(c.left, out[0]) << c.sample << " vol " << c.vl;
		EXPECT_EQ(c.right, out[1]) << c.sample << " vol " << c.vr;
	}
}

TEST(RateConverterTest, VolumeZeroStillConsumesInput) {
	// One rate each for the copy, simple and linear converters. A muted sound has to keep
	// advancing, or it would fall behind while silent.
	for (uint rate : {22050u, 44100u, 11025u}) {
		TestAudioStream in(rampSamples(100), rate);
		std::unique_ptr<RateConverter> conv(makeRateConverter(rate, 22050, false));
		std::vector<int16> out = flowFrames(*conv, in, 10, 0, 0, 5);
		EXPECT_EQ(std::vector<int16>(20, 5), out);
		EXPECT_GT(in.position(), 0u) << rate;
	}
}

TEST(RateConverterTest, DryStreamLeavesRestOfOutputUntouched) {
	for (uint rate : {22050u, 44100u, 11025u}) {
		// Equal samples make the first output 1000 for each converter, although the simple one
		// starts at input frame 1. Four input frames cannot fill 50 output frames even when
		// doubled, so the last pair must keep its 7.
		TestAudioStream in({1000, 1000, 1000, 1000}, rate);
		std::unique_ptr<RateConverter> conv(makeRateConverter(rate, 22050, false));
		std::vector<int16> out = flowFrames(*conv, in, 50, 256, 256, 7);
		EXPECT_EQ(7, out[98]) << rate;
		EXPECT_EQ(7, out[99]) << rate;
		EXPECT_EQ(1007, out[0]) << rate;
		// Asked again, the exhausted stream adds nothing.
		std::vector<int16> again = flowFrames(*conv, in, 10, 256, 256, 7);
		EXPECT_EQ(std::vector<int16>(20, 7), again) << rate;
	}
}

TEST(RateConverterTest, StateCarriesAcrossCalls) {
	// The same input flowed in one call and in calls of 1, 3 and 7 frames,
	// from a stream that hands out few samples at a time, gives the same output.
	struct Case {
		uint in;
		bool stereo;
	} cases[] = {{44100, false}, {44100, true}, {11025, false}, {8000, true}, {32000, true}};
	for (const Case &c : cases) {
		const uint frames = 700;
		std::vector<int16> input = rampSamples(4000, -16000, 7);
		TestAudioStream whole(input, c.in, c.stereo);
		std::unique_ptr<RateConverter> one(makeRateConverter(c.in, 22050, c.stereo));
		std::vector<int16> expected = flowFrames(*one, whole, frames);

		TestAudioStream pieces(input, c.in, c.stereo);
		pieces.setChunk(c.stereo ? 6 : 3);
		std::unique_ptr<RateConverter> many(makeRateConverter(c.in, 22050, c.stereo));
		std::vector<int16> got(frames * 2, 0);
		const uint sizes[] = {1, 3, 7};
		uint done = 0;
		for (int i = 0; done < frames; i++) {
			// Sizes cycle through 1, 3 and 7, and the last is cut so that got is not overrun:
			// after 697 frames, 3 are left.
			uint n = std::min(sizes[i % 3], frames - done);
			many->flow(pieces, got.data() + done * 2, n, 256, 256);
			done += n;
		}
		EXPECT_EQ(expected, got) << c.in;
	}
}

TEST(RateConverterTest, OddCountFromStereoStreamStaysInBuffer) {
	// A stream that breaks the even-count rule must not walk the converter
	// out of its read-ahead buffer.
	for (uint rate : {44100u, 11025u, 22050u}) {
		// Both the chunk of 5 and the total of 1001 are odd, so a read can end on a left sample
		// without its right one.
		TestAudioStream in(rampSamples(1001), rate, true);
		in.setChunk(5);
		std::unique_ptr<RateConverter> conv(makeRateConverter(rate, 22050, true));
		for (int i = 0; i < 300; i++)
			flowFrames(*conv, in, 100);
		EXPECT_TRUE(in.endOfData()) << rate;
	}
}

TEST(RateConverterDeathTest, RatesOf65536AndMoreAreFatal) {
	// The factory exits the process with status 1, so each call runs in a child process. The
	// second pair shows that a whole ratio of 2 is no exemption, the third that the output rate is
	// checked too.
	EXPECT_EXIT(delete makeRateConverter(70000, 22050, false), testing::ExitedWithCode(1),
	            "rate effect can only handle rates < 65536");
	EXPECT_EXIT(delete makeRateConverter(131072, 65536, false), testing::ExitedWithCode(1),
	            "rate effect can only handle rates < 65536");
	EXPECT_EXIT(delete makeRateConverter(22050, 70000, true), testing::ExitedWithCode(1),
	            "rate effect can only handle rates < 65536");
}

TEST(RateConverterDeathTest, RefusalNamesTheErrorTheFactoryWouldEndWith) {
	// Callers check rates from files here first; the check has to agree with
	// the factory both ways.
	struct Case {
		// The cases fix the order of the checks: equal rates pass whatever their value, then an
		// output rate of 0 is refused, then 65536 or more on either side. So 70000 to 0 gets the
		// message about the output rate.
		uint inrate, outrate;
		const char *refusal; // null: a converter is made
	} cases[] = {
		{96000, 96000, nullptr},
		{0, 0, nullptr},
		{65535, 22050, nullptr},
		{0, 22050, nullptr},
		{65536, 22050, "rate effect can only handle rates < 65536"},
		{22050, 65536, "rate effect can only handle rates < 65536"},
		{96000, 48000, "rate effect can only handle rates < 65536"},
		{22050, 0, "rate effect needs an output rate above 0"},
		{70000, 0, "rate effect needs an output rate above 0"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.inrate << " to " << c.outrate);
		const char *refusal = rateConverterRefusal(c.inrate, c.outrate);
		if (!c.refusal) {
			EXPECT_EQ(nullptr, refusal);
			delete makeRateConverter(c.inrate, c.outrate, false);
		} else {
			ASSERT_NE(nullptr, refusal);
			EXPECT_STREQ(c.refusal, refusal);
			EXPECT_EXIT(delete makeRateConverter(c.inrate, c.outrate, false), testing::ExitedWithCode(1), c.refusal);
		}
	}
}

TEST(RateConverterDeathTest, CopyConverterChecksChannelCount) {
	TestAudioStream in({1, 2}, 22050, true);
	// Made for mono while the stream is stereo. The mismatch is found in flow(), which is the
	// first call to see the stream.
	std::unique_ptr<RateConverter> conv(makeRateConverter(22050, 22050, false));
	int16 out[4] = {0, 0, 0, 0};
	EXPECT_EXIT(conv->flow(in, out, 2, 256, 256), testing::ExitedWithCode(1), "Assertion failed");
}

} // End of anonymous namespace
