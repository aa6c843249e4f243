// The zlib-packed releases of the Feeble Files: zone files found through
// the graphics index and inflated, speech from its index with removed
// lines, and the icons kept in zone 8; and Simon's resources read one by one.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"
#include "sound/mixer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/packed_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

// The engine is declared last so that it is destroyed first, while the system it points to and the
// directory with its files still exist. Each test writes its files before it makes the engine.
class AgosPackedReleaseTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	AGOS::AGOSEngine *feebleAmiga() {
		_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformAmiga));
		return _engine.get();
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-packed" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosPackedReleaseTest, ZonesAreInflatedFromTheGraphicsIndex) {
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeFeeble;
	zone.animations = { { 10, 0, VgaScript(AGOS::kGameTypeFeeble).end().bytes() } };
	zone.bitmaps = { VgaBitmap::fromBytes(std::vector<uint8_t>(64, 7), 8, 8, false) };
	const std::vector<uint8_t> scripts = scriptsFile(zone), images = imagesFile(zone);
	PackedIndex gfx;
	// Zone n has its scripts in record 3n + 1 and its images in 3n + 2, so zone 1 uses 4 and 5.
	// One is deflated and the other stored, so a single load covers both forms. The file number 2
	// leads to GFX2.VGA.
	gfx.put(3 * 1 + 1, scripts, 2);
	gfx.put(3 * 1 + 2, images, 2, true);
	_dir.writeFile("gfxindex.dat", gfx.index.bytes());
	_dir.writeFile("GFX2.VGA", gfx.data.bytes());
	AGOS::AGOSEngine *e = feebleAmiga();
	ASSERT_NE(nullptr, e);
	e->loadZone(1);
	const AGOS::VgaZone &z = e->zone(1);
	ASSERT_NE(nullptr, z.vgaFile1);
	EXPECT_EQ(scripts, std::vector<uint8_t>(z.vgaFile1, z.vgaFile1 + scripts.size()));
	EXPECT_EQ(images, std::vector<uint8_t>(z.vgaFile2, z.vgaFile2 + images.size()));
}

TEST_F(AgosPackedReleaseTest, SpeechComesFromItsIndexAndRemovedLinesAreSilent) {
	Audio::Mixer mixer;
	_system.setMixer(&mixer);
	std::vector<int16> tone(8000);
	// Ten samples low, then ten high: a square wave, so the line is real sound and not silence.
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (i / 10) % 2 ? 9000 : -9000;
	PackedIndex speech;
	speech.put(3, wavSound(tone, 22050), 1);
	_dir.writeFile("spindex.dat", speech.index.bytes());
	_dir.writeFile("sp1.wav", speech.data.bytes());
	AGOS::AGOSEngine *e = feebleAmiga();
	ASSERT_NE(nullptr, e);
	e->loadVoice(2);
	EXPECT_FALSE(e->sound()->isVoiceActive()) << "line 2 was removed";
	e->loadVoice(3);
	EXPECT_TRUE(e->sound()->isVoiceActive());
	// The mixer is local to this test while the fixture's engine would outlive it, so the engine
	// goes first and the system's pointer is cleared last.
	_engine.reset();
	mixer.stopAll();
	_system.setMixer(nullptr);
}

TEST_F(AgosPackedReleaseTest, TheFeebleFilesKeepsItsIconsInZone8) {
	ByteWriter images;
	// Builds a 16-byte head: eight zeros, the number 16, four zeros. The icons follow at offset
	// 16, the value stored there.
	images.fill(0, 8).le32(16).fill(0, 4);
	std::vector<uint8_t> icons(14448);
	// The bytes step by 7 modulo 256, so a copy that started a few bytes off would not compare
	// equal.
	for (size_t i = 0; i < icons.size(); i++)
		icons[i] = (uint8_t)(i * 7);
	images.raw(icons);
	_dir.writeFile("0081.VGA", std::vector<uint8_t>(16, 0));
	_dir.writeFile("0082.VGA", images.bytes());
	_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, _engine);
	_engine->loadIconDataFromZone();
	ASSERT_EQ(14448u, _engine->iconDataSize());
	EXPECT_EQ(icons, std::vector<uint8_t>(_engine->iconData(), _engine->iconData() + 14448));
}

TEST_F(AgosPackedReleaseTest, SimonReadsAResourceFromItsOwnFile) {
	// Resource 23 is read from file 112.
	_dir.writeFile("0112.VGA", std::vector<uint8_t>(40, 0x5A));
	_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC));
	ASSERT_NE(nullptr, _engine);
	// Taken before the load, since this is where the resource is expected to land; the checks then
	// read its first and last byte of 40.
	const byte *before = _engine->vgaHeapNext();
	_engine->loadSimonVGAFile(23);
	EXPECT_EQ(0x5A, before[0]);
	EXPECT_EQ(0x5A, before[39]);
}

} // namespace
