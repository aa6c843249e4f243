#ifndef TEST_ENGINES_KLERM_SAVE_WRITER_H
#define TEST_ENGINES_KLERM_SAVE_WRITER_H

// The parts of a saved game that the save chooser reads: the header ("QNDL",
// version, description), the picture block ("THMB") and the "INFO" section,
// then any state bytes given.
//
//   KlermTest::SaveFile save;
//   save.description = "At the dock";
//   save.thumbnail = KlermTest::Thumbnail(160, 100);
//   save.playtime = 3725;
//   saves.writeFile("klermtest.s03", KlermTest::saveFileBytes(save));

#include "common/types.h"

#include <string>
#include <vector>

namespace KlermTest {

struct Thumbnail {
	std::string tag = "THMB";
	int version = 1;
	int width = 0, height = 0;
	int bytesPerPixel = 2;
	// RGB565 values, row by row.
	std::vector<uint16> pixels;
	// -1: the size of the block as written.
	long long size = -1;

	Thumbnail() {}
	Thumbnail(int w, int h) : width(w), height(h), pixels((size_t)w * h, 0) {}
};

struct SaveFile {
	std::string tag = "QNDL";
	uint32 version = 71;
	std::string description;
	// Saves carry a picture from version 52 on.
	bool hasThumbnail = true;
	Thumbnail thumbnail = Thumbnail(160, 100);
	bool hasInfo = true;
	uint32 infoVersion = 2;
	// The section's size as written in it.
	uint32 infoSize = 26;
	// The clock's value at saving.
	uint32 savedAt = 0;
	// Day, month and year; hour and minute: written from version 2 on.
	int day = 1, month = 1, year = 2000;
	int hour = 0, minute = 0;
	uint32 playtime = 0;
	// Bytes after the section's known fields (a later version's).
	std::vector<byte> infoExtra;
	std::vector<byte> state;
};

std::vector<byte> thumbnailBlock(const Thumbnail &thumbnail);
std::vector<byte> saveFileBytes(const SaveFile &save);

} // End of namespace KlermTest

#endif
