// The index files, loading, the cache of released resources and the ways a
// damaged index or cluster ends.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Sword2Fixture;

namespace {

// The body is size bytes of 0x5a behind the resource header. The tests below count on a header of
// 44 bytes: the body starts at byte 44, and a blob of 100 takes 144 bytes in its cluster.
Bytes blob(uint8 type, const char *name, size_t size) {
	return resourceOf(type, name, Bytes(size, 0x5a));
}

void removeFile(const TempDir &dir, const char *name) {
	remove(dir.file(name).c_str());
}

// The start may fail here, so its return value is dropped and callers read rig.initResult instead.
// Googletest allows one stderr capture at a time, so it is closed before returning.
std::string startCapturing(Rig &rig) {
	testing::internal::CaptureStderr();
	rig.start();
	return testing::internal::GetCapturedStderr();
}

} // End of anonymous namespace

TEST(Sword2ResourceIndex, DamagedIndexFilesStopTheStart) {
	struct Case {
		const char *name;
		// Handed to rig.afterWrite, which runs once the game's files are written and before the
		// engine reads them, so each case spoils one file of an otherwise whole game.
		std::function<void(const TempDir &)> damage;
		const char *message;
	} cases[] = {
		{ "no resource.inf", [](const TempDir &d) { removeFile(d, "resource.inf"); }, "Broken Sword 2: Cannot open resource.inf" },
		{ "no resource.tab", [](const TempDir &d) { removeFile(d, "resource.tab"); }, "Broken Sword 2: Cannot open resource.tab" },
		{ "no cd.inf", [](const TempDir &d) { removeFile(d, "cd.inf"); }, "Broken Sword 2: Cannot open cd.inf" },
		{ "short cd.inf", [](const TempDir &d) { d.writeFile("cd.inf", Bytes(15, 0)); }, "Broken Sword 2: Cannot read cd.inf" },
		{ "cluster not in cd.inf",
		  [](const TempDir &d) {
			  ByteWriter w;
			  // A complete record, a name field of 20 bytes and a flag byte, so the read succeeds
			  // and only the lookup of general.clu fails. The 15 bytes of the case before are less
			  // than one such record.
			  w.text("other.clu", 20).u8(0x01);
			  d.writeFile("cd.inf", w.bytes());
		  },
		  "general.clu is not in cd.inf" },
		{ "hard-disk cluster missing", [](const TempDir &d) { removeFile(d, "general.clu"); }, "Broken Sword 2: Cannot find general.clu" },
		{ "a folder in a name", [](const TempDir &d) { d.writeFile("resource.inf", std::string("../x.clu\n")); },
		  "Broken Sword 2: Bad cluster name in resource.inf: ../x.clu" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		rig.afterWrite = c.damage;
		const std::string warnings = startCapturing(rig);
		EXPECT_EQ(1, rig.initResult);
		// The message is looked for anywhere in the captured text, since a start may print other
		// warnings too.
		EXPECT_NE(std::string::npos, warnings.find(c.message)) << warnings;
	}
}

TEST(Sword2ResourceIndex, NineteenClustersAtMost) {
	for (int count : { 19, 20 }) {
		SCOPED_TRACE(count);
		Rig rig;
		// The game already has general.clu as cluster 0, so counting from 1 gives exactly count
		// entries: for 19 the loop adds c1.clu to c18.clu.
		for (int i = 1; i < count; i++)
			rig.files.game.clusters.push_back(Cluster{ "c" + std::to_string(i) + ".clu" });
		const std::string warnings = startCapturing(rig);
		EXPECT_EQ(count == 19 ? 0 : 1, rig.initResult);
		// Compares two truth values, so the warning must appear with 20 clusters and must be
		// absent with 19.
		EXPECT_EQ(count == 20, warnings.find("Broken Sword 2: Too many entries in resource.inf") != std::string::npos);
	}
}

TEST(Sword2ResourceIndex, CdFlagsGiveTheDisc) {
	// Bit 0x08 outranks the disc bits (0x09 gives disc 0), and bit 0x01 outranks 0x02 (0x03 gives
	// disc 1). With neither disc bit set the disc is 0.
	struct Case {
		uint8 flags;
		uint8 disc;
	} cases[] = { { 0x09, 0 }, { 0x03, 1 }, { 0x02, 2 }, { 0x04, 0 }, { 0x08, 0 } };
	Rig rig;
	for (const Case &c : cases)
		rig.files.game.clusters.push_back(Cluster{ "flags" + std::to_string(c.flags) + ".clu", c.flags });
	ASSERT_NE(nullptr, rig.start());
	// Case i sits at cluster 1 + i, because general.clu holds index 0.
	for (size_t i = 0; i < ARRAYSIZE(cases); i++)
		EXPECT_EQ(cases[i].disc, rig.engine->_resman->cluster(1 + (uint32)i).disc) << (int)cases[i].flags;
}

TEST(Sword2ResourceManager, ReleasedResourcesStayCachedUntilTheLimit) {
	Rig rig;
	// Three resources of 3 MiB: the third pushes the total past 8 MiB.
	rig.files.game.resource(20) = blob(1, "first", 3 << 20);
	rig.files.game.resource(21) = blob(1, "second", 3 << 20);
	rig.files.game.resource(22) = blob(1, "third", 3 << 20);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;

	byte *first = res->openResource(20);
	// A second open returns the same block and adds a second hold, hence the two releases that
	// follow.
	EXPECT_EQ(first, res->openResource(20));
	res->releaseResource(20);
	res->releaseResource(20);
	EXPECT_TRUE(res->isLoaded(20));
	// A released resource joins the cache list at its head, so the list runs from the newest
	// release to the oldest.
	EXPECT_EQ(20u, res->resourceNumber(res->cacheHead()));
	EXPECT_STREQ("first", Sword2::ResourceManager::fetchName(first).c_str());

	res->openResource(21);
	res->releaseResource(21);
	EXPECT_EQ(21u, res->resourceNumber(res->cacheHead()));
	// The oldest release goes first.
	res->openResource(22);
	// With all three loaded the total would be 9 MiB and the headers. Dropping resource 20 from
	// the old end leaves about 6 MiB, so 21 can stay.
	EXPECT_FALSE(res->isLoaded(20));
	EXPECT_TRUE(res->isLoaded(21));
	EXPECT_LE(res->loadedBytes(), (uint32)Sword2::RESOURCE_CACHE_LIMIT);
	res->releaseResource(22);
}

// Two held resources of 5 MiB make 10 MiB against a limit of 8. Neither is on the cache list, so
// there is nothing to expel and the load goes ahead regardless.
TEST(Sword2ResourceManager, HeldResourcesAreKeptOverTheLimitWithAWarning) {
	Rig rig;
	rig.files.game.resource(20) = blob(1, "first", 5 << 20);
	rig.files.game.resource(21) = blob(1, "second", 5 << 20);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	res->openResource(20);
	// Capturing starts after the first open, so the warning can only come from the second.
	testing::internal::CaptureStderr();
	res->openResource(21);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("but cache list is empty"));
	EXPECT_TRUE(res->isLoaded(20));
	EXPECT_TRUE(res->isLoaded(21));
}

TEST(Sword2ResourceManager, LengthsComeFromTheClusterWithoutLoading) {
	Rig rig;
	rig.files.game.clusters.push_back(Cluster{ "second.clu" });
	rig.files.game.resource(30, 1) = blob(2, "screen", 100);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	testing::internal::CaptureStderr();
	// 44 bytes of header and 100 of body.
	EXPECT_EQ(144u, res->fetchLen(30));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("is not loaded"));
	EXPECT_FALSE(res->isLoaded(30));
	EXPECT_TRUE(res->resourceExists(30));
	// Number 29 is a hole below resource 30 and 100000 lies past the table. Both simply answer
	// false here, whereas openResource stops with an assertion on such numbers.
	EXPECT_FALSE(res->resourceExists(29));
	EXPECT_FALSE(res->resourceExists(100000));
}

TEST(Sword2ResourceManager, NukingKeepsTheGlobalsAndThePlayer) {
	Rig rig;
	rig.files.game.resource(40) = blob(3, "an object", 10);
	rig.files.game.resource(41) = blob(1, "an animation", 10);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	// Each resource is opened and released once, which leaves it loaded but held by nobody when
	// the nukes run.
	for (uint32 r : { 40u, 41u }) {
		res->openResource(r);
		res->releaseResource(r);
	}
	// Type 3 marks an object, so 40 goes while 41, of type 1, stays until nukeAll.
	res->nukeAllObjects(false);
	EXPECT_FALSE(res->isLoaded(40));
	EXPECT_TRUE(res->isLoaded(41));
	res->nukeAll(false);
	EXPECT_FALSE(res->isLoaded(41));
	EXPECT_TRUE(res->isLoaded(1));
	EXPECT_TRUE(res->isLoaded(8));
	// Unlike the nukes, this spares nothing, not even resources 1 and 8, and the byte total must
	// come back to exactly 0.
	res->expelAll();
	EXPECT_FALSE(res->isLoaded(1));
	EXPECT_EQ(0u, res->loadedBytes());
	// The engine keeps pointers into these two: give them back.
	rig.engine->openPersistentResources();
}

TEST(Sword2ResourceManager, ANukedResourceInUseIsReadAfreshAfterItsLastRelease) {
	// An object changes its bytes while held (as a running script does);
	// the nuke drops it whatever its count, so the change does not survive.
	Rig rig;
	rig.files.game.resource(40) = blob(3, "an object", 10);
	rig.files.game.resource(41) = blob(1, "an animation", 10);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	// Both nukes must treat a held object alike, so the same steps run once through each member
	// function pointer.
	for (void (Sword2::ResourceManager::*nuke)(bool) :
	     { &Sword2::ResourceManager::nukeAllObjects, &Sword2::ResourceManager::nukeAll }) {
		byte *held = res->openResource(40);
		// The second hold lets the test tell an ordinary release from the last one.
		res->openResource(40);
		// Byte 50 is byte 6 of the body, past the 44 of the header. It reads 0x5a in the cluster,
		// so 0x11 marks the altered copy.
		held[50] = 0x11;
		(res->*nuke)(false);
		// The holders keep their bytes until they let go.
		EXPECT_EQ(0x11, held[50]);
		// Taken after the nuke, which may itself free other cached resources. From here only
		// resource 40 can change the total, by its 44 + 10 = 54 bytes.
		const uint32 whileHeld = res->loadedBytes();
		res->releaseResource(40);
		EXPECT_TRUE(res->isLoaded(40));
		res->releaseResource(40);
		// The last release frees the nuked copy instead of caching it, so the next open has to
		// read the cluster again.
		EXPECT_FALSE(res->isLoaded(40));
		EXPECT_EQ(whileHeld - 54, res->loadedBytes());
		for (const Sword2::Resource *r = res->cacheHead(); r; r = r->next)
			EXPECT_NE(40u, res->resourceNumber(r));
		EXPECT_EQ(0x5a, res->openResource(40)[50]);
		res->releaseResource(40);
		// Once reloaded it caches again as usual.
		EXPECT_TRUE(res->isLoaded(40));
		// Clears the cached copy so that the next round starts with resource 40 unloaded.
		res->expelResource(40);
	}
	// An animation held over an object nuke is not touched.
	res->openResource(41);
	res->nukeAllObjects(false);
	res->releaseResource(41);
	EXPECT_TRUE(res->isLoaded(41));
}

TEST(Sword2ResourceManagerDeathTest, DamagedClustersAreFatal) {
	struct Case {
		const char *name;
		std::function<void(GameData &)> build;
		uint32 res;
		const char *message;
		// Cases that give no fifth value run as the full game.
		const char *gameid = "sword2";
	} cases[] = {
		{ "number past the table", [](GameData &) {}, 5000, "Assertion failed res < _totalResFiles" },
		{ "a hole", [](GameData &g) { g.resource(50) = blob(1, "x", 1); }, 49, "Assertion failed cluFileNum != 0xffff" },
		// The demo has no discs to ask for.
		{ "a missing CD cluster of the demo",
		  [](GameData &g) {
			  // The false keeps cd.clu out of the game folder, though the index files still list
			  // it.
			  g.clusters.push_back(Cluster{ "cd.clu", 0x01, false });
			  g.resource(50, 1) = blob(1, "x", 1);
		  },
		  50, "Could not find 'cd.clu'", "sword2demo" },
		// The question itself must not need the missing disc.
		{ "the prompt's text on the missing disc",
		  [](GameData &g) {
			  g.clusters.push_back(Cluster{ "cd.clu", 0x01, false });
			  g.resource(50, 1) = blob(1, "x", 1);
			  g.resource(2283, 1) = textResource({ { 6, "Insert CD 1" } });
		  },
		  50, "The request for CD 1 needs a cluster that is missing" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The statement runs in a child process, so the rig is built inside it and the fatal end
		// leaves the parent's engine and system untouched.
		EXPECT_DEATH({
			Rig rig;
			c.build(rig.files.game);
			rig.start(c.gameid);
			rig.engine->_resman->openResource(c.res);
		}, c.message);
	}
}

TEST(Sword2ResourceManagerDeathTest, ClusterTablesThatLieAreFatal) {
	struct Case {
		const char *name;
		// Works on the finished bytes of a cluster: the table's offset comes first, and the table
		// of 8-byte entries closes the file. The victim is the only resource, so the last 8 bytes
		// are its entry, and cutting them leaves an empty table.
		std::function<void(Bytes &)> damage;
		// These are regular expressions matched against stderr, so the dots around the table size
		// stand for the round brackets of the message.
		const char *message;
	} cases[] = {
		{ "table offset past the end", [](Bytes &c) { c[0] = 0xff; c[1] = 0xff; c[2] = 0xff; }, "unable to read index table" },
		{ "ragged table", [](Bytes &c) { c.push_back(0); }, "Assertion failed .tableSize % 8. == 0" },
		{ "resource past the end", [](Bytes &c) { c[c.size() - 1] = 0x7f; }, "runs past the end" },
		{ "entry past the table", [](Bytes &c) { c.resize(c.size() - 8); }, "which holds" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH({
			Rig rig;
			rig.files.game.clusters.push_back(Cluster{ "bad.clu" });
			rig.files.game.resource(60, 1) = blob(1, "victim", 8);
			rig.afterWrite = [&](const TempDir &d) {
				// Builds the same bytes again from the game data, so the damaged copy replaces
				// bad.clu while the index files stay correct.
				Bytes cluster = clusterBytes(rig.files.game, 1);
				c.damage(cluster);
				d.writeFile("bad.clu", cluster);
			};
			rig.start();
			rig.engine->_resman->openResource(60);
		}, c.message);
	}
}

namespace {

// A game with a cluster on CD n that is not in the drive, and the texts
// that ask for CD 1 (one letter) and CD 2 (ten letters).
struct DiscRig {
	explicit DiscRig(uint8 cdFlags) {
		rig.files.game.clusters.push_back(Cluster{ "cd.clu", cdFlags, false });
		rig.files.game.resource(50, 1) = blob(1, "on the disc", 8);
		rig.files.game.resource(kDiscTexts) = textResource({ { 6, "A" }, { 7, "AAAAAAAAAA" } });
		rig.files.game.resource(341) = fontResource(builderGlyphs());
		std::vector<Bytes> music(6);
		music[5] = cluSamples(1000, 22050);
		// The music is captured by value, because the hook runs in rig.start(), after this
		// constructor's locals are gone.
		rig.afterWrite = [music](const TempDir &d) { d.writeFile("music1.clu", plainAudioCluster(music)); };
	}

	// The width of the message's pen colour on the screen; 0 when no
	// message shows in full.
	static int messageWidth() {
		TestSystem &sys = sword2System();
		// A palette entry has 4 bytes. While the message fades, the pen's first component is below
		// 255 and the message does not count as shown yet.
		if (sys.palette()[4 * kMessagePen] != 255)
			return 0;
		int left = 640, right = -1;
		// Only the 400 rows between the top and bottom bars are searched. The result spans the
		// outermost pen pixels, gaps included: columns 300 to 303 give 4.
		for (int y = 40; y < 440; y++)
			for (int x = 0; x < 640; x++)
				if (sys.screenPixel(x, y) == kMessagePen) {
					left = std::min(left, x);
					right = std::max(right, x);
				}
		return right < 0 ? 0 : right - left + 1;
	}

	static const uint32 kDiscTexts = 2283;
	static const byte kMessagePen = 187;
	Rig rig;
};

} // End of anonymous namespace

TEST(Sword2ResourceManager, AMissingDiscIsAskedForUntilItIsInTheDrive) {
	struct Case {
		const char *name;
		uint8 cdFlags;
		// The player's answers to each question: a click before the disc
		// is in, then a key with it.
		int unanswered;
		bool narrow;
	} cases[] = {
		{ "CD 1, in at once", 0x01, 0, true },
		{ "CD 2, after one more question", 0x02, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DiscRig disc(c.cdFlags);
		Sword2::Sword2Engine *e = disc.rig.start();
		ASSERT_NE(nullptr, e);
		// Music is started only so that the question has something to stop, which is checked at
		// the end.
		e->_sound->streamCompMusic(5, true);
		ASSERT_TRUE(e->_sound->musicSlotUsed(0));
		TestSystem &sys = sword2System();
		int questions = 0;
		bool shown = false;
		std::vector<int> widths;
		// openResource does not return until the disc is found, so the player's part is played
		// from this hook, called whenever the engine waits. One question spans many calls; shown
		// makes each count once and is cleared when the message is no longer in full colour.
		sys.setDelayHook([&](uint) {
			const int width = DiscRig::messageWidth();
			if (!width) {
				shown = false;
				return;
			}
			if (shown)
				return;
			// A new question, faded in.
			shown = true;
			widths.push_back(width);
			// For CD 2, with one unanswered question, the first compares 0 < 1 and gets only a
			// click; the second compares 1 < 1 and brings the disc.
			if (questions++ < c.unanswered) {
				sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 320, 240));
			} else {
				// The file must be in place before the key is queued, since the key makes the
				// engine look for the disc again.
				disc.rig.dir.writeFile("cd.clu", clusterBytes(disc.rig.files.game, 1));
				sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_SPACE, ' '));
				sys.pushEvent(TestSystem::keyUp(Common::KEYCODE_SPACE, ' '));
			}
		});
		const byte *data = e->_resman->openResource(50);
		// The hook refers to locals of this loop pass, so it must be gone before they are.
		sys.setDelayHook(nullptr);
		ASSERT_NE(nullptr, data);
		EXPECT_EQ(0x5a, data[44]);
		EXPECT_EQ(c.unanswered + 1, questions);
		// The line of the disc asked for: one letter for CD 1, ten for CD 2.
		for (int w : widths)
			EXPECT_EQ(c.narrow, w < 8) << w;
		// For these two cases the flag value equals the disc number.
		EXPECT_EQ(c.cdFlags, e->_resman->currentDisc());
		// The music stopped at once.
		EXPECT_FALSE(e->_sound->musicSlotUsed(0));
		e->_resman->releaseResource(50);
	}
}

TEST(Sword2ResourceManagerDeathTest, AQuitDuringTheDiscQuestionEndsTheProgram) {
	EXPECT_EXIT(
		{
			DiscRig disc(0x01);
			Sword2::Sword2Engine *e = disc.rig.start();
			sword2System().setQuitHook([] {
				// stderr is unbuffered, so the text gets out although _exit flushes no stdio
				// buffers. Code 3 and the text together show that the end came through this hook.
				fprintf(stderr, "the system quits\n");
				_exit(3);
			});
			sword2System().pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
			e->_resman->openResource(50);
		},
		testing::ExitedWithCode(3), "the system quits");
}
