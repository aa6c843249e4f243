/*
 * Checks how ResMan finds, caches, converts and gives back resources, and how it ends on bad
 * input. Most tests describe their clusters in a ClusterSet, and open() writes them to disk and
 * reads them back through a new ResMan in the same byte order. The damage tests write the files
 * themselves so that they can alter or omit some. A resource id holds the cluster in its top byte,
 * the group in the next and the resource number in the low 16 bits. Fatal cases run in a child
 * process, but the files that child writes remain on disk for the parent.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword1/resman.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

class Sword1ResManTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_game.path()); }

	std::unique_ptr<ResMan> open(const ClusterSet &set) {
		writeClusters(_game, set);
		return std::unique_ptr<ResMan>(new ResMan("swordres.rif", set.bigEndian));
	}

	TempGameDir _game{ "sword1" };
};

// Byte i is seed + 7 * i modulo 256. As 7 is odd, no value repeats within 256 bytes, so data read
// from a wrong offset doesn't compare equal by chance.
Bytes pattern(size_t n, byte seed) {
	Bytes b(n);
	for (size_t i = 0; i < n; i++)
		b[i] = (byte)(seed + i * 7);
	return b;
}

} // End of anonymous namespace

TEST_F(Sword1ResManTest, AReleasedResourceStaysCachedAndASecondReleaseOnlyWarns) {
	ClusterSet set;
	set.resource(0x04000000) = pattern(100, 1);
	set.resource(0x04000002) = pattern(50, 9);
	std::unique_ptr<ResMan> res = open(set);
	EXPECT_EQ(0, memcmp(pattern(50, 9).data(), res->acquireData(0x04000002), 50));
	EXPECT_EQ(50u, res->resourceLength(0x04000002));
	// This resource is 100 bytes long on disk but hasn't been acquired, and its length then reads
	// as 0.
	EXPECT_EQ(0u, res->resourceLength(0x04000000));
	res->release(0x04000002);
	// Changed on disk: the released block is still used, not read again.
	_game.writeFile("general.CLU", Bytes(150, 0));
	EXPECT_EQ(0, memcmp(pattern(50, 9).data(), res->acquireData(0x04000002), 50));
	res->release(0x04000002);
	testing::internal::CaptureStderr();
	// The count is already 0 from the release before. The warning prints the id in decimal:
	// 67108866 is 0x04000002.
	res->release(0x04000002);
	EXPECT_NE(std::string::npos,
	          testing::internal::GetCapturedStderr().find("unlocking object with refCount 0. Id: 67108866"));
	// Once everything is given back, it is read again.
	res->releaseAll();
	// The rewritten file is 150 bytes long, the 100 of the first resource plus these 50, so the
	// read at offset 100 still succeeds and now finds zeros.
	EXPECT_EQ(0, memcmp(Bytes(50, 0).data(), res->acquireData(0x04000002), 50));
	res->release(0x04000002);
}

TEST_F(Sword1ResManTest, ControlPanelIdsAreRemappedUnlessAllTwentyNineArePresent) {
	// Only the size of group 5 in cluster 4 decides: with 28 entries the ids go through a list,
	// with 29 they stay. Entry 28 (0x1C) lies one past a 28-entry group and maps to 0.
	struct Case {
		const char *name;
		uint32 groupSize;
		uint32 id, expected;
	} cases[] = {
		{ "initial list, entry 3", 28, 0x04050003, 0x04050001 },
		{ "initial list, entry 0", 28, 0x04050000, 0x04000001 },
		{ "initial list, entry 28", 28, 0x0405001C, 0 },
		{ "full group maps to itself", 29, 0x04050003, 0x04050003 },
		{ "other ids stay", 28, 0x04060003, 0x04060003 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ClusterSet set;
		set.group(4, 5, c.groupSize);
		set.resource(0x04060003) = pattern(4, 0);
		std::unique_ptr<ResMan> res = open(set);
		EXPECT_EQ(c.expected, res->remapId(c.id));
	}
}

TEST_F(Sword1ResManTest, TheNinthClusterClosesTheOneOpenedFirst) {
	ClusterSet set;
	for (uint32 c = 1; c <= 9; c++)
		set.resource(c << 24) = pattern(8, (byte)c);
	// A second resource in cluster 1, not cached by the loop below, so that acquiring it has to go
	// to the cluster file again.
	set.resource(0x01000001) = pattern(8, 20);
	std::unique_ptr<ResMan> res = open(set);
	for (uint32 c = 1; c <= 8; c++)
		res->acquire(c << 24);
	// Cluster 1 is read from just now, yet it was opened first.
	res->acquire(0x01000001);
	EXPECT_EQ(8, res->openClusterCount());
	// Eight clusters are open already, so opening the ninth must close one. The order of opening
	// decides, not the latest use, and cluster 1 goes.
	res->acquire(9 << 24);
	EXPECT_EQ(8, res->openClusterCount());
	EXPECT_FALSE(res->isClusterOpen(1));
	EXPECT_TRUE(res->isClusterOpen(2));
	EXPECT_TRUE(res->isClusterOpen(9));
	// A closed cluster opens again when it is needed.
	res->releaseAll();
	EXPECT_EQ(0, memcmp(pattern(8, 20).data(), res->acquireData(0x01000001), 8));
	// Only cluster 1 is open now, which shows that releaseAll closed the other files as well as
	// dropping the cached data.
	EXPECT_EQ(1, res->openClusterCount());
}

TEST_F(Sword1ResManTest, MacintoshCompactsAndScriptsAreConvertedOncePerReading) {
	ClusterSet set;
	set.bigEndian = true;
	set.resource(0x02030000) = wordResource("Compac", { 0x11223344, 5 }, 0, true);
	set.resource(0x01030000) = wordResource("Script", { 0xA0B0C0D0 }, 7, true);
	std::unique_ptr<ResMan> res = open(set);
	// The inner loop acquires the same cached block twice: a conversion on each acquire would swap
	// the words back the second time. The outer loop reads the data anew, where leaving out the
	// conversion would show.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		for (int twice = 0; twice < 2; twice++) {
			// The words start after the 20-byte resource header.
			const uint32 *words = (const uint32 *)((const byte *)res->acquireCompacts(0x02030000) + 20);
			EXPECT_EQ(0x11223344u, words[0]);
			EXPECT_EQ(5u, words[1]);
			// The upper half of a script id picks the section, whose scripts are in resource
			// 0x01030000 here; the lower half, 3, is the script's number and doesn't change the
			// resource.
			const byte *script = (const byte *)res->acquireScript(0x00010000 + 3);
			uint32 count;
			// The count at byte 16 belongs to the header, so this shows that the header field is
			// converted along with the words after it.
			memcpy(&count, script + 16, 4);
			EXPECT_EQ(7u, count);
			EXPECT_EQ(0xA0B0C0D0u, *(const uint32 *)(script + 20));
		}
		// One release for each acquire above, so that no count is left when everything is freed.
		for (int twice = 0; twice < 2; twice++) {
			res->release(0x02030000);
			res->releaseScript(0x00010003);
		}
		// Freed and read again: converted again.
		res->releaseAll();
	}
	// Everything else stays in file order, read through the helpers.
	byte be[4] = { 0x12, 0x34, 0x56, 0x78 };
	EXPECT_EQ(0x1234u, res->getUint16(be));
	EXPECT_EQ(0x12345678u, res->getUint32(be));
}

TEST_F(Sword1ResManTest, MacintoshCompactsAndScriptsOfAnOddSizeAreFatal) {
	struct Case {
		const char *name;
		uint32 id;
		std::function<void(ResMan &)> act;
		const char *message;
	} cases[] = {
		{ "compact", 0x02030000, [](ResMan &r) { r.acquireCompacts(0x02030000); },
		  "Illegal compact size for id 33751040: 6" },
		{ "script", 0x01030000, [](ResMan &r) { r.acquireScript(0x00010000); },
		  "Odd size during script endian conversion. Resource ID =16973824, size = 6" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ClusterSet set;
		set.bigEndian = true;
		Bytes odd = wordResource("Compac", { 1 }, 0, true);
		// The resource is 20 header bytes, one word and 2 more bytes. The messages give the size
		// without the header, 4 + 2 = 6, and the ids in decimal: 33751040 is 0x02030000 and
		// 16973824 is 0x01030000.
		odd.resize(odd.size() + 2);
		set.resource(c.id) = odd;
		EXPECT_DEATH({
			std::unique_ptr<ResMan> res = open(set);
			c.act(*res);
		}, c.message);
	}
}

TEST_F(Sword1ResManTest, FramesAreFoundInTheDataOrder) {
	for (bool big : { false, true }) {
		SCOPED_TRACE(big);
		ClusterSet set;
		set.bigEndian = big;
		Frame a, b;
		a.width = 3;
		a.height = 2;
		a.pixels = pattern(6, 3);
		b.width = 1;
		b.height = 1;
		// A negative offset checks that getInt16 keeps the sign in both byte orders.
		b.offsetX = -5;
		b.pixels = { 42 };
		set.resource(0x04000000) = frameSetBytes({ a, b }, big);
		std::unique_ptr<ResMan> res = open(set);
		void *data = res->acquireData(0x04000000);
		FrameHeader *f = res->fetchFrame(data, 1);
		EXPECT_EQ(1, res->frameWidth(f));
		EXPECT_EQ(-5, res->getInt16(f->offsetX));
		// The pixels follow a 16-byte frame header, so byte 16 is the frame's single pixel.
		EXPECT_EQ(42, ((const byte *)f)[16]);
		EXPECT_EQ(3, res->frameWidth(res->fetchFrame(data, 0)));
		res->release(0x04000000);
	}
}

TEST_F(Sword1ResManTest, BadIdsAndDamagedDataAreClearErrors) {
	struct Case {
		const char *name;
		// Runs before the description and the files are written. It may alter the set, or write a
		// cluster file of its own, which is then kept because existing files are not overwritten.
		std::function<void(ClusterSet &, TempDir &)> damage;
		std::function<void(ResMan &)> act;
		const char *message;
	} cases[] = {
		{ "cluster past the description", [](ClusterSet &, TempDir &) {},
		  [](ResMan &r) { r.acquire(0x09000000); }, "not in the cluster description" },
		{ "cluster 0", [](ClusterSet &, TempDir &) {}, [](ResMan &r) { r.acquire(0x00000001); },
		  "not in the cluster description" },
		{ "group past the cluster", [](ClusterSet &, TempDir &) {}, [](ResMan &r) { r.acquire(0x04070000); },
		  "not in the cluster description" },
		{ "absent resource", [](ClusterSet &, TempDir &) {}, [](ResMan &r) { r.acquire(0x04000001); },
		  "not in the cluster description" },
		{ "control-panel id past the list", [](ClusterSet &, TempDir &) {},
		  [](ResMan &r) { r.acquire(0x04050020); }, "out of range" },
		{ "resource past the cluster file's end",
		  [](ClusterSet &, TempDir &d) { d.writeFile("general.CLU", Bytes(10, 0)); },
		  [](ResMan &r) { r.acquire(0x04000002); }, "Can't read 20 bytes from offset 45 from cluster file general" },
		{ "cluster name with a path", [](ClusterSet &s, TempDir &) { s.clusters[3].name = "../general"; },
		  [](ResMan &r) { r.acquire(0x04000000); }, "Illegal cluster file name '../general'" },
		{ "frame equal to the count",
		  [](ClusterSet &, TempDir &) {},
		  [](ResMan &r) { r.fetchFrame(r.acquireData(0x04000000), 1); }, "frame 1 doesn't exist in resource" },
		{ "frame offset past the resource",
		  [](ClusterSet &s, TempDir &) { WRITE_LE_UINT32(s.resource(0x04000000).data() + 24, 500); },
		  [](ResMan &r) { r.fetchFrame(r.acquireData(0x04000000), 0); }, "lies outside its resource" },
		{ "script of a section without scripts", [](ClusterSet &, TempDir &) {},
		  [](ResMan &r) { r.acquireScript(30 << 16); }, "Script id 1966080 not found" },
		{ "fetching a resource not open", [](ClusterSet &, TempDir &) {},
		  [](ResMan &r) { r.fetchRes(0x04000000); }, "fetchRes:: resource 67108864 is not open!" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH({
			ClusterSet set;
			Frame f;
			f.width = f.height = 1;
			f.pixels = { 1 };
			set.resource(0x04000000) = frameSetBytes({ f }, false);
			set.resource(0x04000002) = Bytes(20, 0);
			c.damage(set, _game);
			Bytes rif = descriptionBytes(set);
			_game.writeFile("swordres.rif", rif);
			for (const auto &file : clusterFiles(set))
				if (!_game.exists(file.first))
					_game.writeFile(file.first, file.second);
			ResMan res("swordres.rif", false);
			c.act(res);
		}, c.message);
		// The child's files outlive it. Without clearing them, the short general.CLU of one case
		// would be kept by the exists() check in the next.
		_game.clear();
	}
}

TEST_F(Sword1ResManTest, ADamagedDescriptionIsAClearErrorWithoutAHugeAllocation) {
	// The second case claims 0x7FFFFFFF clusters in a file of four bytes, so the count has to be
	// checked against the file's size before memory is set aside for it.
	struct Case {
		const char *name;
		Bytes rif;
		const char *message;
	} cases[] = {
		{ "empty", {}, "is damaged or truncated" },
		{ "cluster count past the file", { 0xFF, 0xFF, 0xFF, 0x7F }, "is damaged or truncated" },
		{ "cut inside a name", { 1, 0, 0, 0, 1, 0, 0, 0, 'g', 'e' }, "is damaged or truncated" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_game.writeFile("swordres.rif", c.rif);
		EXPECT_DEATH({ ResMan res("swordres.rif", false); }, c.message);
		// The same bytes given directly in memory yield null instead of ending the program, so
		// this can run in the test's own process.
		EXPECT_EQ(nullptr, ResMan::fromDescription(c.rif.data(), (uint32)c.rif.size(), false));
	}
	// A group count past the file.
	ClusterSet set;
	set.resource(0x01000000) = Bytes(4, 0);
	Bytes rif = descriptionBytes(set);
	// The cluster's name starts at byte 8 and takes 32 bytes, which puts its group count at byte
	// 40.
	WRITE_LE_UINT32(rif.data() + 8 + 32, 0x40000000);
	_game.writeFile("swordres.rif", rif);
	EXPECT_DEATH({ ResMan res("swordres.rif", false); }, "is damaged");
}

TEST_F(Sword1ResManTest, AMissingClusterFileShowsItsMessageThenEnds) {
	ClusterSet set;
	set.resource(0x04000000) = Bytes(4, 0);
	// Only the description is written. Opening it succeeds, and the error comes when the first
	// acquire needs general.CLU.
	_game.writeFile("swordres.rif", descriptionBytes(set));
	// Return is queued before ResMan runs, because the error is shown on the screen first and
	// nobody is there to dismiss it.
	EXPECT_DEATH({
		TestSystem sys(640, 480);
		sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		ResMan res("swordres.rif", false);
		res.acquire(0x04000000);
	}, "Couldn't open game cluster file 'general.CLU'");
	// Here the constructor itself fails, as the description can't be opened, so no acquire is
	// needed.
	EXPECT_DEATH({
		TestSystem sys(640, 480);
		sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		ResMan res("nothing.rif", false);
	}, "Couldn't open CLU description 'nothing.rif'");
}
