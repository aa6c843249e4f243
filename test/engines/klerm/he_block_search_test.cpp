// Finding the blocks of an HE image by tag: a plain container, and the
// states of a multi-state image with the blocks all its states share.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/he/wiz_he.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/support/byte_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Klerm::Wiz;
using Klerm::WizBlock;

namespace {

// A block: tag, big-endian size with the header, data.
std::vector<byte> block(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.tag(tag).be32((uint32)data.size() + 8).raw(data);
	return w.bytes();
}

std::vector<byte> joined(const std::vector<std::vector<byte>> &parts) {
	std::vector<byte> all;
	for (const std::vector<byte> &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

std::string text(const WizBlock &b) {
	return b ? std::string((const char *)b.data, b.size) : "(none)";
}

WizBlock find(const char *tag, const std::vector<byte> &res) {
	return Wiz::findResourceData(READ_BE_UINT32(tag), res.data(), (uint32)res.size());
}

// A MULT of two states: state 0 has its own "TEXT", state 1 none; DEFA
// holds a "TEXT" and a "PALS" for both.
std::vector<byte> twoStateImage() {
	const std::vector<byte> state0 = block("AWIZ", block("TEXT", {'o', 'w', 'n'}));
	const std::vector<byte> state1 = block("AWIZ", block("WIZH", {1, 2}));
	ByteWriter offs;
	const uint32 offsSize = 8 + 8;
	offs.le32(offsSize).le32(offsSize + (uint32)state0.size());
	const std::vector<byte> wrap = block("WRAP", joined({block("OFFS", offs.bytes()), state0, state1}));
	const std::vector<byte> defa = block("DEFA", joined({block("TEXT", {'d', 'e', 'f'}), block("PALS", {'p'})}));
	return block("MULT", joined({defa, wrap}));
}

} // End of anonymous namespace

// Four bytes compared in order; a container with no room past its header
// finds nothing (the buffer ends there: a read past it would show under
// the address checker).
TEST(KlermHEBlockSearch, TagsMatchInOrderAndAnEmptyContainerFindsNothing) {
	const std::vector<byte> res = block("AWIZ", joined({block("PARW", {'x'}), block("WRAP", {'y', 'z'})}));
	EXPECT_EQ("yz", text(find("WRAP", res)));
	EXPECT_EQ("x", text(find("PARW", res)));
	EXPECT_EQ("(none)", text(find("RAPW", res)));
	const std::vector<byte> empty = block("AWIZ", {});
	ASSERT_EQ(8u, empty.size());
	EXPECT_EQ("(none)", text(find("WRAP", empty)));
	// Not a MULT: the state is not looked at.
	EXPECT_EQ("yz", text(Wiz::findImageStateBlock(READ_BE_UINT32("WRAP"), res.data(), (uint32)res.size(), 5)));
}

TEST(KlermHEBlockSearchDeathTest, AChildOfSizeZeroStopsTheSearch) {
	ByteWriter w;
	w.tag("AWIZ").be32(24).tag("PARW").be32(0).tag("WRAP").be32(8);
	const std::vector<byte> res = w.bytes();
	EXPECT_DEATH(find("WRAP", res), "\\(WRAP\\) Not found in 0\\.\\.\\. illegal block len 0");
}

// A state's own block comes before the shared one; a block only in DEFA
// is found for every state; a state past the table is fatal.
TEST(KlermHEBlockSearch, AStatesOwnBlockComesBeforeTheSharedOne) {
	const std::vector<byte> res = twoStateImage();
	const auto state = [&](const char *tag, int s) {
		return text(Wiz::findImageStateBlock(READ_BE_UINT32(tag), res.data(), (uint32)res.size(), s));
	};
	EXPECT_EQ("own", state("TEXT", 0));
	EXPECT_EQ("def", state("TEXT", 1));
	EXPECT_EQ("p", state("PALS", 0));
	EXPECT_EQ("p", state("PALS", 1));
	EXPECT_EQ(std::string("\x01\x02", 2), state("WIZH", 1));
	EXPECT_EQ("(none)", state("WIZH", 0));
	EXPECT_DEATH(state("TEXT", 2), "state < numStates");
}

// Each search names its tag and container on the resource debug channel,
// and only there.
TEST(KlermHEBlockSearch, ASearchIsTracedOnTheResourceChannel) {
	const std::vector<byte> res = block("AWIZ", block("WRAP", {'y'}));
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	gDebugLevel = 1;
	char expected[64];
	snprintf(expected, sizeof(expected), "heFindResource(WRAP, %lx)\n", (unsigned long)(uintptr_t)res.data());
	for (const uint32 channel : {(uint32)Klerm::kDebugResource, (uint32)Klerm::kDebugScripts}) {
		gEngineDebugMask = channel;
		testing::internal::CaptureStdout();
		find("WRAP", res);
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(channel == Klerm::kDebugResource ? std::string(expected) : std::string(), out) << channel;
	}
	gDebugLevel = level;
	gEngineDebugMask = mask;
}

// A search with no container to look in is a fault of the caller: it
// stops the game rather than answer "not found", also through the state
// look-up of an image that is not a multi-state one.
TEST(KlermHEBlockSearchDeathTest, AMissingContainerIsFatal) {
	EXPECT_DEATH(Wiz::findResourceData(READ_BE_UINT32("WRAP"), nullptr, 0), "Assertion failed searchin");
	EXPECT_DEATH(Wiz::findImageStateBlock(READ_BE_UINT32("WRAP"), nullptr, 0, 0), "Assertion failed searchin");
}

// The size of the container an HE search looked in is kept where the
// general block search of the engine reads it.
TEST(KlermHEBlockSearch, TheSearchedContainersSizeIsKeptForTheGeneralSearch) {
	HEImageRig rig;
	const std::vector<byte> image = block("AWIZ", joined({block("PARW", {'x'}), block("WIZH", {1, 2, 3, 4})}));
	const int n = rig.addImage(image);
	rig.e->_lastSearchTotal = 0;
	ASSERT_TRUE(rig.wiz->stateBlock(READ_BE_UINT32("WIZH"), n, 0));
	EXPECT_EQ((uint32)image.size(), rig.e->_lastSearchTotal);
}
