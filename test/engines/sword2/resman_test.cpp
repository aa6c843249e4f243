// The index files, loading, the cache of released resources and the ways a
// damaged index or cluster ends.

#include <gtest/gtest.h>

#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/support/byte_writer.h"

#include <stdio.h>

#include <string>

using namespace Sword2Fixture;

namespace {

Bytes blob(uint8 type, const char *name, size_t size) {
	return resourceOf(type, name, Bytes(size, 0x5a));
}

void removeFile(const TempDir &dir, const char *name) {
	remove(dir.file(name).c_str());
}

std::string startCapturing(Rig &rig) {
	testing::internal::CaptureStderr();
	rig.start();
	return testing::internal::GetCapturedStderr();
}

} // End of anonymous namespace

TEST(Sword2ResourceIndex, DamagedIndexFilesStopTheStart) {
	struct Case {
		const char *name;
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
		EXPECT_NE(std::string::npos, warnings.find(c.message)) << warnings;
	}
}

TEST(Sword2ResourceIndex, NineteenClustersAtMost) {
	for (int count : { 19, 20 }) {
		SCOPED_TRACE(count);
		Rig rig;
		for (int i = 1; i < count; i++)
			rig.files.game.clusters.push_back(Cluster{ "c" + std::to_string(i) + ".clu" });
		const std::string warnings = startCapturing(rig);
		EXPECT_EQ(count == 19 ? 0 : 1, rig.initResult);
		EXPECT_EQ(count == 20, warnings.find("Broken Sword 2: Too many entries in resource.inf") != std::string::npos);
	}
}

TEST(Sword2ResourceIndex, CdFlagsGiveTheDisc) {
	struct Case {
		uint8 flags;
		uint8 disc;
	} cases[] = { { 0x09, 0 }, { 0x03, 1 }, { 0x02, 2 }, { 0x04, 0 }, { 0x08, 0 } };
	Rig rig;
	for (const Case &c : cases)
		rig.files.game.clusters.push_back(Cluster{ "flags" + std::to_string(c.flags) + ".clu", c.flags });
	ASSERT_NE(nullptr, rig.start());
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
	EXPECT_EQ(first, res->openResource(20));
	res->releaseResource(20);
	res->releaseResource(20);
	EXPECT_TRUE(res->isLoaded(20));
	EXPECT_EQ(20u, res->resourceNumber(res->cacheHead()));
	EXPECT_STREQ("first", Sword2::ResourceManager::fetchName(first).c_str());

	res->openResource(21);
	res->releaseResource(21);
	EXPECT_EQ(21u, res->resourceNumber(res->cacheHead()));
	// The oldest release goes first.
	res->openResource(22);
	EXPECT_FALSE(res->isLoaded(20));
	EXPECT_TRUE(res->isLoaded(21));
	EXPECT_LE(res->loadedBytes(), (uint32)Sword2::RESOURCE_CACHE_LIMIT);
	res->releaseResource(22);
}

TEST(Sword2ResourceManager, HeldResourcesAreKeptOverTheLimitWithAWarning) {
	Rig rig;
	rig.files.game.resource(20) = blob(1, "first", 5 << 20);
	rig.files.game.resource(21) = blob(1, "second", 5 << 20);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	res->openResource(20);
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
	EXPECT_EQ(144u, res->fetchLen(30));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("is not loaded"));
	EXPECT_FALSE(res->isLoaded(30));
	EXPECT_TRUE(res->resourceExists(30));
	EXPECT_FALSE(res->resourceExists(29));
	EXPECT_FALSE(res->resourceExists(100000));
}

TEST(Sword2ResourceManager, NukingKeepsTheGlobalsAndThePlayer) {
	Rig rig;
	rig.files.game.resource(40) = blob(3, "an object", 10);
	rig.files.game.resource(41) = blob(1, "an animation", 10);
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	for (uint32 r : { 40u, 41u }) {
		res->openResource(r);
		res->releaseResource(r);
	}
	res->nukeAllObjects(false);
	EXPECT_FALSE(res->isLoaded(40));
	EXPECT_TRUE(res->isLoaded(41));
	res->nukeAll(false);
	EXPECT_FALSE(res->isLoaded(41));
	EXPECT_TRUE(res->isLoaded(1));
	EXPECT_TRUE(res->isLoaded(8));
	res->expelAll();
	EXPECT_FALSE(res->isLoaded(1));
	EXPECT_EQ(0u, res->loadedBytes());
	// The engine keeps pointers into these two: give them back.
	rig.engine->openPersistentResources();
}

TEST(Sword2ResourceManagerDeathTest, DamagedClustersAreFatal) {
	struct Case {
		const char *name;
		std::function<void(GameData &)> build;
		uint32 res;
		const char *message;
	} cases[] = {
		{ "number past the table", [](GameData &) {}, 5000, "Assertion failed res < _totalResFiles" },
		{ "a hole", [](GameData &g) { g.resource(50) = blob(1, "x", 1); }, 49, "Assertion failed cluFileNum != 0xffff" },
		{ "a missing CD cluster",
		  [](GameData &g) {
			  g.clusters.push_back(Cluster{ "cd.clu", 0x01, false });
			  g.resource(50, 1) = blob(1, "x", 1);
		  },
		  50, "Could not find" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH({
			Rig rig;
			c.build(rig.files.game);
			rig.start();
			rig.engine->_resman->openResource(c.res);
		}, c.message);
	}
}

TEST(Sword2ResourceManagerDeathTest, ClusterTablesThatLieAreFatal) {
	struct Case {
		const char *name;
		std::function<void(Bytes &)> damage;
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
				Bytes cluster = clusterBytes(rig.files.game, 1);
				c.damage(cluster);
				d.writeFile("bad.clu", cluster);
			};
			rig.start();
			rig.engine->_resman->openResource(60);
		}, c.message);
	}
}
