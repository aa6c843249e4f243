// The room objects of the small-header games (versions 3 and 4): their code
// blocks ("OC") and images ("OI") among the room's blocks of two-letter
// tags.

#include "common/endian.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"

#include <stdio.h>

namespace Klerm {

void KlermEngine_v4::resetRoomObjects() {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (_numObjectsInRoom == 0)
		return;
	if (_numObjectsInRoom > _numLocalObjects)
		error("More than %d objects in room %d", _numLocalObjects, _roomResource);

	ResourceIterator codes(room, true);
	for (int i = 0; i < _numObjectsInRoom; i++) {
		const int slot = findLocalObjectSlot();
		const byte *obcd = codes.findNext(MKTAG('O', 'B', 'C', 'D'));
		if (!obcd || slot < 0)
			error("Room %d missing object code block(s)", _roomResource);
		_objs[slot].OBCDoffset = obcd - room;
		_objs[slot].objectNumber = READ_LE_UINT16(obcd + 6);
		if (_dumpScripts) {
			char prefix[32];
			snprintf(prefix, sizeof(prefix), "roomobj-%d-", _roomResource);
			dumpResourceToFile(prefix, _objs[slot].objectNumber, obcd, -1);
		}
	}
	// Running out of images ends their pass.
	ResourceIterator images(room, true);
	for (int i = 0; i < _numObjectsInRoom; i++) {
		const byte *obim = images.findNext(MKTAG('O', 'B', 'I', 'M'));
		if (!obim)
			break;
		const int id = READ_LE_UINT16(obim + 6);
		for (int j = 1; j < _numLocalObjects; j++) {
			if (_objs[j].objectNumber == id)
				_objs[j].OBIMoffset = obim - room;
		}
	}
	for (int i = 1; i < _numLocalObjects; i++) {
		if (_objs[i].objectNumber && !_objs[i].flObjectIndex)
			resetRoomObject(&_objs[i], room);
	}
}

} // End of namespace Klerm
