/*
 * Serialises an IsoSpec into the byte layouts of the five isometric resources. Entries are written
 * in vector order, so an entry's index is the number by which the other resources refer to it.
 * Where records point at data of varying length, a first pass writes the records with offsets
 * summed in advance and a second appends the data in the same order.
 */
#include "test/engines/saga/isomap_writer.h"

#include "engines/saga/isomap.h"
#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

// The cast keeps the low 16 bits, so -1 becomes 0xFFFF and a door tile keeps its top bit.
void word(ByteWriter &w, int value, bool bigEndian) {
	if (bigEndian)
		w.be16((unsigned)(uint16)value);
	else
		w.le16((unsigned)(uint16)value);
}

} // End of anonymous namespace

IsoSpec::IsoSpec() : tiles(2), platforms(1), metaTiles(1) {
	// A stack starts out as all -1; without this, metatile 0 would show no platform.
	metaTiles[0].stack[0] = 0;
}

Bytes isoSolidTile(int rows, byte colour) {
	Bytes picture;
	// A row takes 35 bytes, so 20 rows make 700.
	for (int r = 0; r < rows; ++r) {
		// No gap, 32 pixels, and the gap that ends the row.
		picture.push_back(0);
		picture.push_back(32);
		picture.insert(picture.end(), 32, colour);
		picture.push_back(0);
	}
	return picture;
}

Bytes isoImagesBytes(const IsoSpec &iso, bool bigEndian) {
	ByteWriter w;
	// Picture offsets count from the start of the resource, past the 8-byte records: with three
	// tiles the first picture is at 24. They must fit 16 bits.
	size_t offset = iso.tiles.size() * 8;
	for (const IsoTileSpec &tile : iso.tiles) {
		w.u8(tile.height).u8(tile.attributes);
		word(w, (int)offset, bigEndian);
		word(w, tile.terrainMask, bigEndian);
		w.u8(tile.terrain).u8(0);
		offset += tile.picture.size();
	}
	for (const IsoTileSpec &tile : iso.tiles)
		w.raw(tile.picture);
	return w.bytes();
}

Bytes isoPlatformsBytes(const IsoSpec &iso, bool bigEndian) {
	ByteWriter w;
	for (const IsoPlatformSpec &p : iso.platforms) {
		word(w, p.metaTile, bigEndian);
		word(w, p.height, bigEndian);
		word(w, p.highestPixel, bigEndian);
		// The v bits come before the u bits, although the tiles that follow are u-major.
		w.u8(p.vBits).u8(p.uBits);
		for (const auto &column : p.tiles)
			for (int16 tile : column)
				word(w, tile, bigEndian);
	}
	return w.bytes();
}

Bytes isoMetaTilesBytes(const IsoSpec &iso, bool bigEndian) {
	ByteWriter w;
	for (const IsoMetaTileSpec &m : iso.metaTiles) {
		word(w, m.highestPlatform, bigEndian);
		word(w, m.highestPixel, bigEndian);
		for (int16 level : m.stack)
			word(w, level, bigEndian);
	}
	return w.bytes();
}

Bytes isoMapBytes(const IsoSpec &iso, bool bigEndian) {
	ByteWriter w;
	// Two bytes and 256 words make 514 bytes, the length loadMap() insists on.
	w.u8(iso.edgeType).u8(0);
	for (const auto &column : iso.map)
		for (int16 metaTile : column)
			word(w, metaTile, bigEndian);
	return w.bytes();
}

Bytes isoMultiBytes(const IsoSpec &iso, bool bigEndian) {
	ByteWriter w;
	word(w, (int)iso.doors.size(), bigEndian);
	// Offsets count from the first record, past every record.
	size_t offset = iso.doors.size() * 14;
	for (const IsoDoorSpec &door : iso.doors) {
		w.le32(0);
		word(w, (int)offset, bigEndian);
		w.u8(door.u).u8(door.v).u8(door.h).u8(door.uSize).u8(door.vSize).u8(door.states).u8(door.currentState).u8(0);
		offset += door.tiles.size() * 2;
	}
	for (const IsoDoorSpec &door : iso.doors)
		for (int16 tile : door.tiles)
			word(w, tile, bigEndian);
	return w.bytes();
}

// The bytes carry no mark of their order, so bigEndian must match what the map reads.
void loadIsoSpec(Saga::IsoMap &map, const IsoSpec &iso, bool bigEndian) {
	const Bytes images = isoImagesBytes(iso, bigEndian), platforms = isoPlatformsBytes(iso, bigEndian),
	            metaTiles = isoMetaTilesBytes(iso, bigEndian), mapBytes = isoMapBytes(iso, bigEndian),
	            multi = isoMultiBytes(iso, bigEndian);
	map.loadImages(images.data(), images.size());
	map.loadPlatforms(platforms.data(), platforms.size());
	map.loadMetaTiles(metaTiles.data(), metaTiles.size());
	map.loadMap(mapBytes.data(), mapBytes.size());
	map.loadMulti(multi.data(), multi.size());
}

} // End of namespace SagaFixture
