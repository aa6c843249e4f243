#ifndef QUEEN_STRUCTS_H
#define QUEEN_STRUCTS_H

#include "common/endian.h"
#include "common/types.h"

namespace Queen {

// Big-endian reads over a buffer from the data file. Reading past the end
// gives zeros and marks the reader as failed, so a cut-short table never
// reads outside its buffer.
class TableReader {
public:
	TableReader(const uint8 *data, uint32 size) : _data(data), _size(size), _pos(0), _failed(false) {}

	uint16 readUint16() {
		if (_size - _pos < 2 || _pos > _size) {
			_failed = true;
			_pos = _size;
			return 0;
		}
		uint16 v = READ_BE_UINT16(_data + _pos);
		_pos += 2;
		return v;
	}
	int16 readSint16() { return (int16)readUint16(); }
	// True when count records of recordSize bytes are still there.
	bool holds(uint32 count, uint32 recordSize) const {
		return !_failed && (uint64)count * recordSize <= _size - _pos;
	}
	const uint8 *current() const { return _data + _pos; }
	uint32 remaining() const { return _size - _pos; }
	void skip(uint32 n) {
		if (n > remaining()) {
			_failed = true;
			n = remaining();
		}
		_pos += n;
	}
	bool failed() const { return _failed; }
	void fail() { _failed = true; }

private:
	const uint8 *_data;
	uint32 _size;
	uint32 _pos;
	bool _failed;
};

struct ObjectData {
	int16 name;
	uint16 x, y;
	uint16 description;
	int16 entryObj;
	uint16 room;
	uint16 state;
	int16 image;
	void readFromBE(TableReader &r) {
		name = r.readSint16();
		x = r.readUint16();
		y = r.readUint16();
		description = r.readUint16();
		entryObj = r.readSint16();
		room = r.readUint16();
		state = r.readUint16();
		image = r.readSint16();
	}
};

struct ItemData {
	int16 name;
	uint16 description;
	uint16 state;
	uint16 frame;
	int16 refusalDescription;
	void readFromBE(TableReader &r) {
		name = r.readSint16();
		description = r.readUint16();
		state = r.readUint16();
		frame = r.readUint16();
		refusalDescription = r.readSint16();
	}
};

struct GraphicData {
	int16 x, y;
	int16 firstFrame;
	int16 lastFrame;
	uint16 speed;
	void readFromBE(TableReader &r) {
		x = r.readSint16();
		y = r.readSint16();
		firstFrame = r.readSint16();
		lastFrame = r.readSint16();
		speed = r.readUint16();
	}
};

struct ObjectDescription {
	uint16 object;
	uint16 type;
	uint16 endDescription;
	uint16 lastShown;
	void readFromBE(TableReader &r) {
		object = r.readUint16();
		type = r.readUint16();
		endDescription = r.readUint16();
		lastShown = r.readUint16();
	}
};

struct ActorData {
	int16 room;
	int16 bobNum;
	uint16 name;
	int16 gsSlot, gsValue;
	uint16 color;
	uint16 bobFrameStanding;
	uint16 x, y;
	uint16 anim;
	uint16 bankNum;
	uint16 file;
	void readFromBE(TableReader &r) {
		room = r.readSint16();
		bobNum = r.readSint16();
		name = r.readUint16();
		gsSlot = r.readSint16();
		gsValue = r.readSint16();
		color = r.readUint16();
		bobFrameStanding = r.readUint16();
		x = r.readUint16();
		y = r.readUint16();
		anim = r.readUint16();
		bankNum = r.readUint16();
		file = r.readUint16();
		// Actors without a bank file of their own use the room's bank.
		if (file == 0)
			bankNum = 15;
	}
};

struct WalkOffData {
	int16 entryObj;
	uint16 x, y;
	void readFromBE(TableReader &r) {
		entryObj = r.readSint16();
		x = r.readUint16();
		y = r.readUint16();
	}
};

struct FurnitureData {
	int16 room;
	int16 graphic;
	void readFromBE(TableReader &r) {
		room = r.readSint16();
		graphic = r.readSint16();
	}
};

struct GraphicAnim {
	int16 keyFrame;
	int16 frame;
	uint16 speed;
	void readFromBE(TableReader &r) {
		keyFrame = r.readSint16();
		frame = r.readSint16();
		speed = r.readUint16();
	}
};

struct TalkSelected {
	bool hasTalkedTo;
	int16 values[4];
};

enum StateTalk { STATE_TALK_TALK, STATE_TALK_MUTE };
enum StateOn { STATE_ON_ON, STATE_ON_OFF };
enum StateUse { STATE_USE, STATE_USE_ON };

// The bit fields of an object's or an item's state word.
struct StateWord {
	static uint16 grabPose(uint16 state) { return state & 3; }
	static uint16 facing(uint16 state) {
		static const uint16 kFacings[4] = { 4, 2, 1, 3 };
		return kFacings[(state >> 2) & 3];
	}
	static int defaultVerb(uint16 state) {
		switch ((state >> 4) & 0xF) {
		case 1: return 1;
		case 3: return 2;
		case 7: return 3;
		case 8: return 5;
		case 12: return 6;
		case 14: return 7;
		case 9: return 8;
		case 6: return 9;
		default: return 0;
		}
	}
	static int isOn(uint16 state) { return (state & (1 << 8)) ? 0 : 1; }
	static int isMute(uint16 state) { return (state & (1 << 9)) ? 0 : 1; }
	static int usesSecondSubject(uint16 state) { return (state & (1 << 10)) ? 0 : 1; }

	static void setOn(uint16 &state, int value) {
		if (value == 1)
			state &= ~(1 << 8);
		else if (value == 0)
			state |= 1 << 8;
	}
	static void setDefaultVerb(uint16 &state, int verb) {
		uint16 nibble = 0;
		switch (verb) {
		case 1: nibble = 1; break;
		case 2: nibble = 3; break;
		case 3: nibble = 7; break;
		case 5: nibble = 8; break;
		case 6: nibble = 12; break;
		case 7: nibble = 14; break;
		case 8: nibble = 9; break;
		case 9: nibble = 6; break;
		default: break;
		}
		state = (state & ~0xF0) | (nibble << 4);
	}
};

} // End of namespace Queen

#endif
