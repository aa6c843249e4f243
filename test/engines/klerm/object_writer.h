#ifndef TEST_ENGINES_KLERM_OBJECT_WRITER_H
#define TEST_ENGINES_KLERM_OBJECT_WRITER_H

// Room objects as the version-5 engine reads them: the code block ("OBCD":
// header, verb table with the verbs' code, name) and the image block
// ("OBIM": header and one image per state, "IM01" on).
//
//   KlermTest::Object door;
//   door.number = 5; door.x = 64; door.y = 32; door.width = 16; door.height = 24;
//   door.images = {picture};                 // state 1
//   door.verbs = {{3, code}};                // verb 3 runs code
//   room.objects.push_back(door);

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <string>
#include <utility>
#include <vector>

namespace KlermTest {

struct Object {
	int number = 0;
	// Pixels; x, y, width and height are stored in units of 8.
	int x = 0, y = 0, width = 8, height = 8;
	int walkX = 0, walkY = 0;
	int facing = 0;
	int parent = 0, parentState = 0;
	std::string name = "object";
	// The images of states 1, 2 ...: pictures of the object's size.
	std::vector<Picture> images;
	// Mask planes 1, 2 ... of every image, of the object's size.
	std::vector<MaskPlane> planes;
	// The images are BOMP blocks: a blast object of versions 6 and 7.
	bool blast = false;
	// The images are BMAP blocks of Wiz run-length rows (HE 70 and later),
	// pixels of this colour left out (-1: none).
	bool wiz = false;
	int wizTransparent = -1;
	// Bit 0: the HE games draw the image transparent (image header byte 6).
	int imageFlags = 1;
	// Verb number (0xFF: any verb) and its byte code.
	std::vector<std::pair<int, std::vector<byte>>> verbs;
};

// An object of the picture's size at (x, y), the picture its first state.
Object pictureObject(int number, int x, int y, const Picture &image);

// Version 6 stores the code header's position and size in pixels, 16 bits
// each; from version 7 they are the image header's, 32 bits in version 8,
// whose image header names the object ("object" and its number, as the
// index does) and whose facing is an angle. Version 8 keeps the images in
// a table ("IMAG").
std::vector<byte> objectCodeBlock(const Object &object, int version = 5);
std::vector<byte> objectImageBlock(const Object &object, int version = 6);

} // End of namespace KlermTest

#endif
