/*
 * Runs ImageMan on real BMP and zip files written to a temporary folder, telling pictures apart by
 * the 16-bit value of their first pixel. ImageMan and the default directories of Common::File
 * outlive a single test, so the fixture adds its folder on construction and undoes its changes on
 * destruction. Names and archives that go through reg() and add() are remembered for that cleanup,
 * while a test calling ImageMan directly has to undo the call itself. The last tests alter bytes
 * of finished archives, which must still open but yield no picture.
 */
#include "graphics/imageman.h"

#include "common/file.h"
#include "test/support/bmp_fixture.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

using Graphics::Surface;

namespace {

// A folder that also writes zip archives.
class ImageTempDir : public TempDir {
public:
	ImageTempDir() : TempDir("imageman") {}
	void write(const std::string &name, const std::vector<byte> &bytes) const { writeFile(name, bytes); }

	// A zip archive of deflated members.
	void writeZip(const std::string &name, const std::vector<std::pair<std::string, std::vector<byte>>> &members) const {
		zipFile zf = zipOpen(file(name).c_str(), APPEND_STATUS_CREATE);
		ASSERT_TRUE(zf);
		for (const auto &m : members) {
			zip_fileinfo info = {};
			ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, m.first.c_str(), &info, 0, 0, 0, 0, 0, Z_DEFLATED, 6));
			ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zf, m.second.data(), (unsigned)m.second.size()));
			ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zf));
		}
		ASSERT_EQ(ZIP_OK, zipClose(zf, 0));
	}
};

// A 2 x 1 picture whose first pixel tells where it came from.
std::vector<byte> picture(uint32 rgb) {
	return makeBMP(2, 1, {rgb, 0x000000});
}

// Needs a non-null surface of 2 bytes per pixel. In 565 the file colours 0xFF0000, 0x00FF00 and
// 0x0000FF read back as 0xF800, 0x07E0 and 0x001F.
uint16 firstPixel(const Surface *s) {
	return *static_cast<const uint16 *>(s->pixels);
}

class ImageManagerTest : public testing::Test {
protected:
	ImageManagerTest() { Common::File::addDefaultDirectory(Common::String(_dir.path().c_str())); }
	// This body runs before the members are destroyed, so _sys and the temporary folder still
	// exist while surfaces and archives are let go.
	~ImageManagerTest() override {
		for (const std::string &name : _registered)
			ImageMan.unregisterSurface(name.c_str());
		for (const std::string &name : _archives)
			ImageMan.removeArchive(name.c_str());
		Common::File::resetDefaultDirectories();
	}

	bool add(const std::string &archive) {
		bool ok = ImageMan.addArchive(archive.c_str());
		// Only successes are recorded. An archive added twice is listed twice and so removed
		// twice, one removal for each open copy.
		if (ok)
			_archives.push_back(archive);
		return ok;
	}
	bool reg(const std::string &name, Surface *surf = nullptr) {
		bool ok = ImageMan.registerSurface(name.c_str(), surf);
		if (ok)
			_registered.push_back(name);
		return ok;
	}

	TestSystem _sys;
	ImageTempDir _dir;
	std::vector<std::string> _registered, _archives;
};

TEST_F(ImageManagerTest, LoadsAPlainFileAndKeepsTheFirstRegistration) {
	_dir.write("Button.bmp", picture(0xFF0000));
	ASSERT_TRUE(reg("button.bmp"));  // the file search ignores letter case
	Surface *s = ImageMan.getSurface("button.bmp");
	ASSERT_TRUE(s);
	EXPECT_EQ(2, s->w);
	EXPECT_EQ(0xF800, firstPixel(s));

	_dir.write("button.bmp", picture(0x0000FF));
	// The name is taken, so the call fails and s stays registered, although a blue file of that
	// name now exists.
	EXPECT_FALSE(ImageMan.registerSurface("button.bmp", nullptr));
	EXPECT_EQ(s, ImageMan.getSurface("button.bmp"));
	// Registered names are compared exactly.
	EXPECT_EQ(nullptr, ImageMan.getSurface("BUTTON.BMP"));
}

TEST_F(ImageManagerTest, RegistersAGivenSurfaceAndUnregisters) {
	Surface *mine = new Surface;
	mine->create(3, 3, 2);
	ASSERT_TRUE(reg("made", mine));
	EXPECT_EQ(mine, ImageMan.getSurface("made"));
	// reg() noted the name, so the fixture unregisters it once more at the end; an unknown name
	// gives true as well, as the last check shows.
	EXPECT_TRUE(ImageMan.unregisterSurface("made"));
	EXPECT_EQ(nullptr, ImageMan.getSurface("made"));
	EXPECT_TRUE(ImageMan.unregisterSurface("never-registered"));
}

TEST_F(ImageManagerTest, FindsPicturesInArchivesInTheOrderAdded) {
	_dir.write("both.bmp", picture(0xFF0000));
	_dir.writeZip("first.zip", {{"Both.BMP", picture(0x00FF00)}, {"inzip.bmp", picture(0x0000FF)}, {"twice.bmp", picture(0x00FF00)}});
	_dir.writeZip("second.zip", {{"twice.bmp", picture(0xFFFFFF)}, {"only2.bmp", picture(0xFFFFFF)}});
	ASSERT_TRUE(add("first.zip"));
	ASSERT_TRUE(add("SECOND.ZIP"));

	struct Case {
		const char *name;
		uint16 pixel;
	};
	const Case cases[] = {
	    {"both.bmp", 0xF800},   // the plain file wins
	    {"INZIP.bmp", 0x001F},  // archive members are found in any letter case
	    {"twice.bmp", 0x07E0},  // the archive added first wins
	    {"only2.bmp", 0xFFFF},
	};
	for (const Case &c : cases) {
		ASSERT_TRUE(reg(c.name)) << c.name;
		EXPECT_EQ(c.pixel, firstPixel(ImageMan.getSurface(c.name))) << c.name;
	}
	EXPECT_FALSE(reg("absent.bmp"));
	EXPECT_EQ(nullptr, ImageMan.getSurface("absent.bmp"));
}

TEST_F(ImageManagerTest, RemoveArchiveIgnoresLetterCase) {
	_dir.writeZip("theme.zip", {{"a.bmp", picture(0x00FF00)}});
	ASSERT_TRUE(ImageMan.addArchive("theme.zip"));
	ImageMan.removeArchive("THEME.zip");
	EXPECT_FALSE(reg("a.bmp"));
	ImageMan.removeArchive("theme.zip");  // nothing left to remove

	// Added twice, the archive is open twice: one removal leaves the other.
	ASSERT_TRUE(ImageMan.addArchive("theme.zip"));
	ASSERT_TRUE(ImageMan.addArchive("theme.zip"));
	ImageMan.removeArchive("theme.zip");
	EXPECT_TRUE(reg("a.bmp"));
	ImageMan.removeArchive("theme.zip");
	// Without this, the next registration would fail as a duplicate and prove nothing about the
	// archive being gone.
	EXPECT_TRUE(ImageMan.unregisterSurface("a.bmp"));
	EXPECT_FALSE(reg("a.bmp"));
}

TEST_F(ImageManagerTest, BadArchivesAndMembersGiveNothing) {
	EXPECT_FALSE(ImageMan.addArchive("missing.zip"));
	_dir.write("notazip.zip", std::vector<byte>(100, 'x'));
	EXPECT_FALSE(ImageMan.addArchive("notazip.zip"));

	// Members: not a picture, and a picture whose compressed data is damaged.
	std::vector<byte> big = makeBMP(16, 16, std::vector<uint32>(256, 0x123456));
	_dir.writeZip("broken.zip", {{"text.bmp", std::vector<byte>(40, 'x')}, {"damaged.bmp", big}});
	std::vector<byte> zip = _dir.readFile("broken.zip");
	// The second local header's data follows its 30-byte header and name.
	size_t second = 0;
	// Starting at 1 passes over the first local header at offset 0; the last match is kept, which
	// is the header of damaged.bmp.
	for (size_t i = 1; i + 4 < zip.size(); i++)
		if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 3 && zip[i + 3] == 4)
			second = i;
	ASSERT_NE(0u, second);
	// The 11 is the length of the name damaged.bmp. Only 8 bytes of compressed data change, so the
	// headers and the central directory stay readable and the failure has to come from unpacking.
	for (size_t i = second + 30 + 11; i < second + 30 + 11 + 8; i++)
		zip[i] ^= 0x5A;
	_dir.write("broken.zip", zip);

	ASSERT_TRUE(add("broken.zip"));
	EXPECT_FALSE(reg("text.bmp"));
	EXPECT_FALSE(reg("damaged.bmp"));
	EXPECT_FALSE(reg("missing.bmp"));
}

// The uncompressed size of the local header (offset 22) and the central
// directory entry (offset 24) claims other than the member holds.
std::vector<byte> withClaimedSize(std::vector<byte> zip, uint32 claimed) {
	for (size_t i = 0; i + 28 < zip.size(); i++) {
		if (zip[i] != 'P' || zip[i + 1] != 'K')
			continue;
		// Signature bytes 3, 4 mark a local header and 1, 2 a central entry; other records give 0
		// and are left alone. The size is stored low byte first, so 0x10000000 becomes 00 00 00
		// 10.
		size_t at = zip[i + 2] == 3 && zip[i + 3] == 4 ? 22 : zip[i + 2] == 1 && zip[i + 3] == 2 ? 24 : 0;
		if (at)
			for (int b = 0; b < 4; b++)
				zip[i + at + b] = (byte)(claimed >> (8 * b));
	}
	return zip;
}

TEST_F(ImageManagerTest, MembersWithLyingSizesGiveNothing) {
	const std::vector<byte> pic = picture(0x00FF00);
	_dir.writeZip("sizes.zip", {{"p.bmp", pic}});
	const std::vector<byte> zip = _dir.readFile("sizes.zip");
	for (uint32 claimed : {(uint32)pic.size() + 100, (uint32)pic.size() - 1, 0x10000000u, 0xFFFFFFFFu, 0u}) {
		_dir.write("sizes.zip", withClaimedSize(zip, claimed));
		ASSERT_TRUE(ImageMan.addArchive("sizes.zip")) << claimed;
		EXPECT_FALSE(ImageMan.registerSurface("p.bmp", nullptr)) << claimed;
		// Removed before the next round, or the copy opened earlier would be searched first for
		// p.bmp.
		ImageMan.removeArchive("sizes.zip");
	}
	// The unaltered bytes load, which ties the failures above to the claimed size alone.
	_dir.write("sizes.zip", zip);
	ASSERT_TRUE(add("sizes.zip"));
	EXPECT_TRUE(reg("p.bmp"));
}

} // End of anonymous namespace
