/*
 * Turns the plain structs that tests fill in into the byte layout of scene resources. Each writer
 * appends fields in stored order to a local ByteWriter and returns its bytes, so calls share no
 * state. 16-bit values pass through put16 for the byte order, except the points counts.
 */
#include "test/engines/saga/scene_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

// The mask keeps the low 16 bits, so a negative coordinate cast to unsigned comes out as two's
// complement: -1 becomes 0xFFFF.
void put16(ByteWriter &w, unsigned value, bool bigEndian) {
	if (bigEndian)
		w.be16(value & 0xFFFF);
	else
		w.le16(value & 0xFFFF);
}

} // End of anonymous namespace

Bytes sceneTableBytes(const std::vector<uint16> &descriptors, bool bigEndian) {
	ByteWriter w;
	for (uint16 d : descriptors)
		put16(w, d, bigEndian);
	return w.bytes();
}

Bytes sceneDescriptorBytes(const SceneDescriptorSpec &d, bool bigEndian) {
	ByteWriter w;
	// Widening to int lets signed and unsigned fields share one loop; the array order is the
	// stored order.
	const int values[] = { d.flags, d.resourceList, d.endSlope, d.beginSlope, d.scriptModule, d.sceneScript, d.startScript, d.music };
	for (int v : values)
		put16(w, (unsigned)v, bigEndian);
	return w.bytes();
}

Bytes sceneResourceListBytes(const std::vector<SceneResourceSpec> &resources, bool bigEndian) {
	ByteWriter w;
	for (const SceneResourceSpec &r : resources) {
		put16(w, r.resourceId, bigEndian);
		put16(w, r.type, bigEndian);
	}
	return w.bytes();
}

Bytes entryListBytes(const std::vector<SceneEntrySpec> &entries, bool bigEndian) {
	ByteWriter w;
	for (const SceneEntrySpec &e : entries) {
		put16(w, (unsigned)e.x, bigEndian);
		put16(w, (unsigned)e.y, bigEndian);
		put16(w, (unsigned)e.z, bigEndian);
		put16(w, e.facing, bigEndian);
	}
	return w.bytes();
}

Bytes objectMapBytes(const std::vector<HitZoneSpec> &zones, bool bigEndian) {
	ByteWriter w;
	put16(w, (unsigned)zones.size(), bigEndian);
	for (const HitZoneSpec &z : zones) {
		// The area count must fit in one byte.
		w.u8(z.flags).u8((unsigned)z.clickAreas.size()).u8(z.rightButtonVerb).u8(0);
		put16(w, z.nameIndex, bigEndian);
		put16(w, z.scriptNumber, bigEndian);
		for (const std::vector<MapPoint> &area : z.clickAreas) {
			w.le16((unsigned)area.size());
			for (const MapPoint &p : area) {
				put16(w, (unsigned)p.x, bigEndian);
				put16(w, (unsigned)p.y, bigEndian);
			}
		}
	}
	return w.bytes();
}

} // End of namespace SagaFixture
