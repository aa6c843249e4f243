#include "engines/saga/gfx.h"
#include "engines/saga/objectmap.h"

#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"

using namespace SagaFixture;

namespace {

class SagaObjectMapTest : public SagaEngineTest {
protected:
	void SetUp() override {
		_engine = startRow(0);
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
	}
	Saga::ObjectMap &load(const Bytes &resource) {
		_map.reset(new Saga::ObjectMap(_engine));
		_map->load(resource.data(), resource.size());
		return *_map;
	}

	Saga::SagaEngine *_engine = nullptr;
	std::unique_ptr<Saga::ObjectMap> _map;
};

TEST_F(SagaObjectMapTest, TheFirstEnabledZoneUnderThePointIsHit) {
	Saga::ObjectMap &map = load(objectMapBytes({
		{ 0, 0, 0, 0, { { { 0, 0 }, { 300, 190 } } } },                      // disabled, covers all
		{ 1, 3, 4, 9, { { { 10, 10 }, { 20, 20 } } } },                       // a box
		{ 1, 0, 5, 0, { { { 15, 15 }, { 40, 40 } } } },                       // overlaps the box
		{ 1, 0, 6, 0, { { { 100, 100 } }, { { 100, 50 }, { 150, 50 }, { 100, 90 } } } },  // point, triangle
		{ 1, 0, 7, 0, { { { 200, 10 } } } },                                  // only a point
	}, false));
	ASSERT_EQ(5, map.getHitZoneCount());
	struct Case {
		int16 x, y;
		int zone;
	} cases[] = {
		{ 10, 10, 1 }, { 20, 20, 1 }, { 21, 20, 2 }, { 17, 17, 1 }, { 30, 30, 2 }, { 110, 60, 3 },
		{ 140, 80, -1 }, { 100, 100, -1 }, { 200, 10, -1 }, { 5, 5, -1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.zone, map.hitTest(Common::Point(c.x, c.y))) << c.x << "," << c.y;

	Saga::HitZone *box = map.getHitZone(1);
	EXPECT_EQ(3, box->getRightButtonVerb());
	EXPECT_EQ(4, box->getNameIndex());
	EXPECT_EQ(9, box->getScriptNumber());
	Common::Point special;
	EXPECT_FALSE(box->getSpecialPoint(special));
	EXPECT_TRUE(map.getHitZone(4)->getSpecialPoint(special));
	EXPECT_EQ(200, special.x);
	EXPECT_DEATH(map.getHitZone(5), "ObjectMap::getHitZone wrong index 0x5");
}

TEST_F(SagaObjectMapTest, MapsInBothByteOrders) {
	// The big-endian release keeps its points counts little-endian.
	const Bytes big = objectMapBytes({ { 1, 0, 0x102, 0, { { { 300, 2 }, { 310, 400 } } } } }, true);
	EXPECT_EQ(0x02, big[10]);
	EXPECT_EQ(0x00, big[11]);
	_driver.endEngine();
	_engine = startRow(1);
	ASSERT_NE(nullptr, _engine) << _driver.lastError();
	ASSERT_TRUE(_engine->isBigEndian());
	Saga::ObjectMap &map = load(big);
	EXPECT_EQ(0x102, map.getHitZone(0)->getNameIndex());
	EXPECT_EQ(0, map.hitTest(Common::Point(305, 300)));
}

TEST_F(SagaObjectMapTest, BadMapsAreRefused) {
	EXPECT_EQ(0, load({}).getHitZoneCount()) << "an empty resource loads nothing";
	const Bytes oneZone = objectMapBytes({ { 1, 0, 0, 0, { { { 1, 1 }, { 2, 2 } } } } }, false);
	Bytes noPoints = oneZone;
	noPoints[10] = 0;
	Bytes truncated = oneZone;
	truncated.resize(truncated.size() - 3);
	Bytes manyPoints = oneZone;
	manyPoints[11] = 0xFF;
	struct Case {
		const char *what;
		Bytes resource;
		const char *message;
	} cases[] = {
		{ "two bytes", { 1, 0 }, "ObjectMap::load wrong resourceLength" },
		{ "negative count", { 0xFF, 0xFF, 0, 0 }, "ObjectMap::load _hitZoneListCount < 0" },
		{ "no points", noPoints, "clickArea->pointsCount" },
		{ "cut points", truncated, "runs past the map's end" },
		{ "too many points", manyPoints, "runs past the map's end" },
		{ "zones past the end", { 9, 0, 1, 0 }, "runs past the map's end" },
	};
	for (const Case &c : cases)
		EXPECT_DEATH(load(c.resource), c.message) << c.what;
	Saga::ObjectMap &map = load(oneZone);
	EXPECT_DEATH(map.load(oneZone.data(), oneZone.size()), "ObjectMap::load _hitZoneList != NULL");
	map.freeMem();
	map.load(oneZone.data(), oneZone.size());
	EXPECT_EQ(1, map.getHitZoneCount());
}

TEST_F(SagaObjectMapTest, TheDebugViewOutlinesTheZones) {
	Saga::ObjectMap &map = load(objectMapBytes({
		{ 1, 0, 0, 0, { { { 40, 40 }, { 50, 45 } } } },
		{ 1, 0, 0, 0, { { { 100, 100 }, { 120, 100 }, { 100, 120 } } } },
	}, false));
	Saga::Surface surface;
	surface.create(320, 200, 1);
	auto at = [&](int x, int y) { return *(const byte *)surface.getBasePtr(x, y); };
	map.draw(surface, Common::Point(45, 42), 1, 15);
	EXPECT_EQ(15, at(40, 40)) << "the zone under the pointer";
	EXPECT_EQ(15, at(50, 45)) << "both corners are inside the box";
	EXPECT_EQ(0, at(45, 42));
	EXPECT_EQ(1, at(110, 100));
	EXPECT_EQ(1, at(100, 110));
	bool text = false;
	for (int y = 2; y < 10; ++y)
		for (int x = 2; x < 40; ++x)
			text |= at(x, y) != 0;
	EXPECT_TRUE(text) << "the zone's number at the top left";
	surface.free();
}

} // End of anonymous namespace
