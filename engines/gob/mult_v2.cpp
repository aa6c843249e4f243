/*
 * Plays the later games' animation data: up to eight loaded mults, each driven whole by _curFrame
 * or in ranges by four channels of its own. loadMult fills a slot and makes it _curData, the mult
 * that most methods here work on; multSub starts a range on a channel, and each animate call first
 * moves the running channels of every slot one frame on. Keys only change the objects' animation
 * records; animate then wipes, draws and steps the objects. The animation surface holds the
 * background without objects, so a changed static must be copied there before objects are next
 * wiped.
 */
#include "engines/gob/mult.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/imd.h"
#include "engines/gob/inter.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

// Bytes passed over in a key. With the bytes read they give the record sizes loadMult hands to
// KeyReader::count: 4 + 24 = 28 for a text key, 10 + 2 + 24 = 36 for a sound key, and 4 and 12
// when the mult has a video section.
const uint32 kTextKeySkipped = 24;
const uint32 kSoundKeySkipped = 2;
const uint32 kSoundKeyOldSkipped = 24;
// Seven 16-bit words and two palette bytes, as loadImds reads them.
const uint32 kImdKeySize = 16;
// Scripts of a version byte up to this one carry no video names, and
// redraw objects that show what they showed.
const byte kLastEarlyScriptVersion = 50;
const int16 kRenderImdsAtVariables = 0x100;
// Tested in an ImdKey's flags: the video goes round its range again instead of closing once the
// range has run out.
const int16 kImdKeepsPlaying = 0x4000;
// The drawing passes' flags of updateAnimLayer: the version-2 bit is the
// player's own and changes nothing there.
const int16 kMeasureFlags = 8;
const int16 kDrawFlags = 8 | Scenery::kClipToAnimArea;
const int16 kRedrawFlags = 8 | Scenery::kClipToRedrawRect;

} // End of anonymous namespace

Mult_v2::Mult_v2(GobEngine *vm) : Mult_v1(vm) {
	memset(_dataSlots, 0, sizeof(_dataSlots));
}

// freeMultKeys clears each slot that points to the mult it deletes, so freeing _curData first and
// then walking the slots deletes no mult twice.
Mult_v2::~Mult_v2() {
	// Every loaded mult gives its statics, animations and sound slots back
	// while the components that hold them still exist.
	if (_vm && _vm->_game && _vm->_scenery && _vm->_snd && _vm->_draw) {
		freeMultKeys();
		for (int i = 0; i < kDataSlots; i++) {
			_curData = _dataSlots[i];
			freeMultKeys();
		}
		return;
	}
	// Without them only the mults' own records are left to drop.
	for (int i = 0; i < kDataSlots; i++) {
		if (_dataSlots[i] == _curData)
			_curData = 0;
		// Two slots holding the same mult would delete it twice, so later duplicates are cleared
		// first.
		for (int j = i + 1; j < kDataSlots; j++)
			if (_dataSlots[j] == _dataSlots[i])
				_dataSlots[j] = 0;
		delete _dataSlots[i];
		_dataSlots[i] = 0;
	}
}

bool Mult_v2::laterScript() const {
	const Game &game = *_vm->_game;
	return game._totData && game._totSize > Game::kTotVersion &&
	       game._totData[Game::kTotVersion] > kLastEarlyScriptVersion;
}

// Only meaningful for a pointer into _multObjects, since the number is the distance from the
// array's start.
int16 Mult_v2::objectNumber(const MultObject *object) const {
	return (int16)(object - _multObjects);
}

// Null for a column without an object. The range check also catches numbers from the script that
// lie beyond the current objects, so callers only test for null.
Mult::MultObject *Mult_v2::channelObject(int16 channel, int16 column) {
	const int16 o = _curData->channelObjects[channel][column];
	if (!_multObjects || o < 0 || o >= _objCount)
		return 0;
	return &_multObjects[o];
}

void Mult_v2::restoreSavedTypes(int16 channel) {
	for (int16 k = 0; k < kAnimColumns; k++) {
		MultObject *obj = channelObject(channel, k);
		if (obj)
			obj->animData->animationType = obj->animData->savedAnimationType;
	}
}

// Reads two streams in step: the resource through r, and the running script, which supplies the
// slot number, scenery descriptions, sounds and video names. Both only move forward, so the
// sections must be read in this order and each script operand consumed even when it is not used.
void Mult_v2::loadMult(int16 resId) {
	Game &game = *_vm->_game;
	Inter &inter = *_vm->_inter;
	int16 index = 0;
	// Bit 15 of resId says that a slot number follows in the script; without it the mult goes to
	// slot 0. The low 15 bits are the resource id.
	if (resId & 0x8000)
		index = (int8)inter.fetchScriptByte();
	if (index < 0 || index >= kDataSlots)
		error("Multindex out of range");
	debugChannel(4, kDebugGameFlow, "Loading mult %d", index);

	// The statics, animations and sounds of a mult the slot held stay
	// loaded; only its own record goes.
	delete _dataSlots[index];
	_curData = new MultData();
	_dataSlots[index] = _curData;
	MultData &data = *_curData;
	// Channel 0 maps column k to object k, which is the mapping drawAnims uses. A channel frame of
	// -1 means idle, and -1 in imdPlaying means no video.
	for (int16 k = 0; k < kAnimColumns; k++) {
		data.channelObjects[0][k] = k;
		data.channelFrame[k] = -1;
		data.imdPlaying[k] = -1;
	}
	data.soundSlotsCount = 0;
	data.frameStart = 0;

	int32 size = 0;
	byte *buffer = game.loadExtData(resId & 0x7FFF, 0, 0, &size);
	KeyReader r(buffer, buffer && size > 0 ? (uint32)size : 0);
	// The first count's top bit, once counted, says a video section
	// follows.
	const byte statics = (byte)(r.u8() + 1);
	data.animCount = (byte)(r.u8() + 1);
	// Counts are stored less one, and the flag is tested after the addition: 0x82 becomes 0x83,
	// three statics and a video section, while 0x7F becomes 0x80, no statics but a video section.
	data.staticCount = statics & 0x7F;
	data.hasImds = (statics & 0x80) != 0;
	debugChannel(7, kDebugGraphics, "statics: %u, anims: %u, imds: %u", (uint)data.staticCount, (uint)data.animCount,
	             (uint)data.hasImds);
	// Must come before loadSceneries, as the index and loaded arrays have only kMultSlots entries.
	if (data.staticCount > kMultSlots || data.animCount > kMultSlots) {
		delete[] buffer;
		error("Mult %d uses %d statics and %d animations, at most %d each", resId & 0x7FFF, data.staticCount,
		      data.animCount, (int)kMultSlots);
	}
	loadSceneries(r);
	loadFrameKeys(r);

	for (int16 n = r.count(data.hasImds ? 4 : 28, "text"), i = 0; i < n; i++) {
		TextKey key;
		key.frame = r.s16();
		key.cmd = r.s16();
		if (!data.hasImds)
			r.skip(kTextKeySkipped);
		data.textKeys.push_back(key);
	}
	for (int16 n = r.count(data.hasImds ? 12 : 36, "sound"), i = 0; i < n; i++) {
		SoundKey key = readSoundKey(r);
		r.skip(kSoundKeySkipped);
		if (!data.hasImds)
			r.skip(kSoundKeyOldSkipped);
		// Commands differ in how many script words they own. Command 3 has two that are read and
		// dropped, so that the next key finds its own operands.
		switch (key.cmd) {
		case 1:
		case 4: {
			if (!takeLoadedSound(data, key)) {
				// The raw result is kept for freeMultKeys and the masked one for playing: 0x8003
				// gives sound index 3, but is negative in sndSlots and so is not freed with this
				// mult.
				const int16 slot = inter.loadSound(1);
				data.sndSlots.push_back(slot);
				data.soundSlotsCount++;
				key.soundIndex = slot & 0x7FFF;
			}
			break;
		}
		case 3:
			inter.readInt16();
			inter.readInt16();
			break;
		case -1:
			break;
		default:
			warning("Mult_v2::loadMult(): Unknown sound key command (%d)", key.cmd);
			break;
		}
		data.sndKeys.push_back(key);
	}

	if (data.hasImds)
		loadImds(r);
	if (r.isShort())
		warning("Mult %d ends early", resId & 0x7FFF);
	delete[] buffer;
}

// Called last by loadMult, with both the reader and the script standing just after the sound keys.
// Scripts up to kLastEarlyScriptVersion supply only the background ids, and the rest stays empty.
void Mult_v2::loadImds(KeyReader &r) {
	Game &game = *_vm->_game;
	Inter &inter = *_vm->_inter;
	Global &global = *_vm->_global;
	MultData &data = *_curData;
	const byte *scriptEnd = game._totData + game._totSize;

	// The ids are copied: the mult outlives the script it was loaded from.
	const int16 backgrounds = inter.readInt16();
	// A negative count reads nothing, and a count larger than the script stops at its end.
	for (int16 i = 0; i < backgrounds && global._scriptPtr + 2 <= scriptEnd; i++)
		data.backgroundIds.push_back(inter.readInt16());
	if ((int32)data.backgroundIds.size() < backgrounds)
		warning("Mult: %d background ids, the script holds %u", backgrounds, data.backgroundIds.size());

	if (!laterScript())
		return;

	for (int16 n = r.count(kImdRecordSize, "video record"), i = 0; i < n; i++)
		for (uint32 k = 0; k < kImdRecordSize; k++)
			data.imdRecords.push_back(r.u8());

	const int16 files = inter.readInt16();
	if (files <= 0)
		return;
	for (int16 i = 0; i < files; i++) {
		if (global._scriptPtr + kImdNameSize > scriptEnd) {
			warning("Mult: %d video names, the script holds %u", files, data.imdFiles.size());
			// With the pointer at the end, the remaining partial name is not taken for later
			// script code.
			global._scriptPtr = scriptEnd;
			break;
		}
		// The field in the script may be filled to its last byte, so the copy has one byte more
		// for the terminator.
		ImdName name;
		memcpy(name.name, global._scriptPtr, kImdNameSize);
		name.name[kImdNameSize] = 0;
		data.imdFiles.push_back(name);
		global._scriptPtr += kImdNameSize;
	}

	r.skip(2);
	for (int16 c = 0; c < kAnimColumns; c++) {
		// Four lists follow one another, one per key column, each with its own count.
		for (int16 n = r.count(kImdKeySize, "video"), i = 0; i < n; i++) {
			ImdKey key;
			key.frame = r.s16();
			key.file = r.s16();
			key.word4 = r.s16();
			key.word6 = r.s16();
			key.flags = r.s16();
			key.startFrame = r.s16();
			key.lastFrame = r.s16();
			key.paletteFirst = (int8)r.u8();
			key.paletteLast = (int8)r.u8();
			data.imdKeys[c].push_back(key);
		}
	}
}

// Frees the current mult only and leaves _curData null, so a caller with several mults selects
// each in turn, as the destructor does. Calling it without a mult does nothing.
void Mult_v2::freeMultKeys() {
	if (!_curData)
		return;
	freeSceneries();
	// A slot loadSound found already loaded (bit 15) belongs to another.
	for (uint i = 0; i < _curData->sndSlots.size(); i++)
		if (_curData->sndSlots[i] >= 0)
			_vm->_game->freeSoundSlot(_curData->sndSlots[i]);
	// Only objects made by playMultInit go with the mult; those set up elsewhere outlive it.
	if (_ownsObjects)
		freeOwnObjects();
	for (int i = 0; i < kDataSlots; i++)
		if (_dataSlots[i] == _curData)
			_dataSlots[i] = 0;
	delete _curData;
	_curData = 0;
}

// An empty slot is accepted and leaves _curData null.
void Mult_v2::switchMult(int16 index) {
	if (index < 0 || index >= kDataSlots)
		error("Multindex out of range");
	debugChannel(4, kDebugGameFlow, "Switching to mult %d", index);
	_curData = _dataSlots[index];
}

// Starts or stops a range on one channel. multIndex packs the slot in bits 12 to 15, the direction
// in bit 10, the channel in bits 7 to 9 and the first column's object in the low seven bits:
// 0x1205 is slot 1, channel 3, forward, object 5. Three more objects and the start frame follow as
// script expressions.
void Mult_v2::multSub(uint16 multIndex) {
	Parse &parse = *_vm->_parse;
	const int16 index = multIndex >> 12;
	if (index >= kDataSlots)
		error("Multindex out of range");
	debugChannel(4, kDebugGameFlow, "Sub mult %d", index);
	_curData = _dataSlots[index];
	if (!_curData) {
		// The three objects and the start frame are still evaluated, so that the script goes on
		// after them.
		for (int k = 0; k < 4; k++)
			parse.parseValExpr();
		return;
	}
	MultData &data = *_curData;

	// The highest bit set wins: 0x200 gives channel 3, 0x100 channel 2, 0x80 channel 1, and none
	// of them channel 0.
	const int16 c = (multIndex & 0x200) ? 3 : (multIndex & 0x100) ? 2 : (multIndex >> 7) & 1;
	if (multIndex & 0x400) {
		data.direction = -1;
		// Unlike kNoObject this value passes stepChannel's column test, so the column's video keys
		// still run although it has no object to animate.
		data.channelObjects[c][0] = kNoObjectBackward;
	} else {
		data.direction = 1;
		data.channelObjects[c][0] = multIndex & 0x7F;
	}
	for (int k = 1; k < kAnimColumns; k++)
		data.channelObjects[c][k] = parse.parseValExpr();

	const int16 start = parse.parseValExpr();
	data.channelFrame[c] = data.channelStart[c] = start;
	_vm->_inter->writeVariable(kVarChannelFrame + c, (uint32)(int32)start);
	// A start of -1 stops the channel: its objects get their types back at once and no range is
	// set up.
	if (start == -1) {
		restoreSavedTypes(c);
		return;
	}

	// The text keys mark the ends of the ranges: forward, the nearest one
	// above the start, the no-stop frame only when there is none.
	int16 stop = data.direction == 1 ? (int16)kNoStopForward : (int16)0;
	bool found = false;
	// With text keys at 5, 20 and 40 and a start of 10, a forward range stops at 20 and a backward
	// one at 5. Without a key below the start, a backward range runs to frame 0.
	for (uint i = 0; i < data.textKeys.size(); i++) {
		const int16 f = data.textKeys[i].frame;
		if (data.direction == 1) {
			if (f > start && (!found || f < stop)) {
				stop = f;
				found = true;
			}
		} else if (f < start && f > stop) {
			stop = f;
		}
	}

	// Has to happen before the channel's first step, since restoreSavedTypes puts these values
	// back when the range ends.
	for (int16 k = 0; k < kAnimColumns; k++) {
		MultObject *obj = channelObject(c, k);
		if (obj)
			obj->animData->savedAnimationType = obj->animData->animationType;
	}
	for (int k = 0; k < kAnimColumns; k++) {
		data.animKeyIndex[c][k] = 0;
		for (uint i = 0; i < data.animKeys[k].size(); i++)
			if (data.animKeys[k][i].frame == start)
				data.animKeyIndex[c][k] = (int16)i;
	}
	const Common::Array<ImdKey> &own = data.imdKeys[c];
	if (data.direction == -1 && own.size() > 0 && own[0].frame <= start)
		for (uint j = 0; j < own.size() && own[j].frame <= start; j++)
			data.imdPlaying[c] = (int16)j - 1;
	// The lower end of the range in either direction. stepChannel searches the video keys upwards
	// from the index set here, so the index must not lie past the first key the range can reach.
	const int16 from = data.direction == 1 ? start : stop;
	for (int k = 0; k < kAnimColumns; k++) {
		data.imdKeyIndex[c][k] = 0;
		for (uint i = 0; i < data.imdKeys[k].size(); i++) {
			if (data.imdKeys[k][i].frame >= from) {
				data.imdKeyIndex[c][k] = (int16)i;
				break;
			}
		}
	}
	data.channelStop[c] = stop;
	data.channelStart[c] = start;
}

// Channels run in every loaded mult, not only the selected one. The helpers work on _curData, so
// it points to each slot in turn and is put back afterwards.
void Mult_v2::advanceChannels() {
	MultData *saved = _curData;
	for (int i = 0; i < kDataSlots; i++) {
		if (!_dataSlots[i])
			continue;
		_curData = _dataSlots[i];
		for (int16 c = 0; c < kAnimColumns; c++)
			stepChannel(c);
	}
	_curData = saved;
}

// Plays one frame of a channel: the animation and video keys of each column, then the sounds, then
// the move to the next frame. An idle channel returns at once.
void Mult_v2::stepChannel(int16 c) {
	MultData &data = *_curData;
	const int16 f = data.channelFrame[c];
	if (f == -1)
		return;

	for (int16 k = 0; k < kAnimColumns; k++) {
		if (data.channelObjects[c][k] != kNoObject) {
			MultObject *obj = channelObject(c, k);
			const Common::Array<AnimKey> &keys = data.animKeys[k];
			// The search stops at the first key past this frame, which relies on the keys being in
			// frame order.
			for (uint i = data.animKeyIndex[c][k]; i < keys.size() && keys[i].frame <= f; i++) {
				if (keys[i].frame != f || !obj)
					continue;
				if (keys[i].layer < 0) {
					obj->animData->still = 1;
					continue;
				}
				data.animKeyIndex[c][k] = (int16)i;
				applyAnimKey(*obj, keys[i], false);
			}

			const Common::Array<ImdKey> &imds = data.imdKeys[k];
			for (uint j = data.imdKeyIndex[c][k]; j < imds.size() && imds[j].frame <= f; j++) {
				if (imds[j].frame != f)
					continue;
				if (imds[j].file == -1) {
					data.imdPlaying[k] = -1;
					continue;
				}
				// A new video key silences all columns first, so a video started by another column
				// does not go on beside it. The four channels of a mult share this table.
				for (int16 m = 0; m < kAnimColumns; m++)
					data.imdPlaying[m] = -1;
				if (data.direction == 1 || (j > 0 && imds[j - 1].file == 1))
					data.imdPlaying[k] = (int16)j;
				else if (f == data.channelStop[c])
					data.imdPlaying[k] = -1;
				else
					data.imdPlaying[k] = (int16)j - 1;
			}
		}

		const int16 playing = data.imdPlaying[k];
		if (playing < 0 || (uint)playing >= data.imdKeys[k].size())
			continue;
		const ImdKey &key = data.imdKeys[k][playing];
		// A key naming no file holds the channel on this frame.
		if (key.file > -2)
			return;
		// File numbers count down from -2: -2 is the first name of the list and -5 the fourth.
		const int16 file = -key.file - 2;
		if ((uint)file >= data.imdFiles.size()) {
			warning("Mult: video key names file %d of %u", file, data.imdFiles.size());
			continue;
		}
		int16 delta;
		if (data.direction == 1) {
			// The number of frames since the key: 5 at channel frame 25 for a key at 20.
			// playImdObject counts it from the key's start frame.
			delta = f - key.frame;
		} else {
			const int16 d = f - key.frame - 1;
			delta = d < 0 ? d : 0;
		}
		playImdObject(data.imdFiles[file].name, key, data.direction, delta);
	}

	runSoundKeys(f);
	Inter &inter = *_vm->_inter;
	inter.writeVariable(kVarChannelPlayed, (uint32)(int32)f);
	int16 next;
	// The stop frame belongs to the range: its keys and sounds have been played by now, and only
	// then does the channel go idle.
	if (f == data.channelStop[c]) {
		for (int16 m = 0; m < kAnimColumns; m++)
			data.imdPlaying[m] = -1;
		restoreSavedTypes(c);
		next = -1;
	} else {
		next = data.direction == 1 ? f + 1 : f - 1;
	}
	data.channelFrame[c] = next;
	// Scripts can follow the channel here, and read -1 once its range is over.
	inter.writeVariable(kVarChannelFrame + c, (uint32)(int32)next);
}

// Shows the frame of a video that lies delta frames into the key's range, opening the file first.
// The position stays -1, -1 unless the draw flags say to take it from script variables.
void Mult_v2::playImdObject(const char *fileName, const ImdKey &key, int8 direction, int16 delta) {
	ImdPlayer &player = *_vm->_imdPlayer;
	Inter &inter = *_vm->_inter;
	int16 x = -1, y = -1;
	if (_vm->_draw->_drawFlags & kRenderImdsAtVariables) {
		x = (int16)inter.variable(kVarImdX);
		y = (int16)inter.variable(kVarImdY);
	}
	if (key.file == -1) {
		player.closeImd();
		return;
	}
	int16 flags = (key.flags >> 8) & 0xFF;
	// Bit 0x20 is exchanged for 0x80 and bit 0x40 dropped: 0x25 becomes 0x85.
	if (flags & 0x20)
		flags = (flags & 0x9F) | 0x80;
	// For frames 10 to 19 a delta of 10 is past the end, as 19 - 10 < 10, and the video closes. An
	// open-ended key, with -1 at either end, does not close here.
	if (key.startFrame != -1 && key.lastFrame != -1 && key.lastFrame - key.startFrame < delta &&
	    !(key.flags & kImdKeepsPlaying)) {
		player.closeImd();
		return;
	}
	if (!player.openImd(fileName, x, y, 0, flags) || !player._imd)
		return;
	const int16 start = key.startFrame == -1 ? 0 : key.startFrame;
	const int16 last = key.lastFrame == -1 ? player._imd->frameCount - 1 : key.lastFrame;
	const int32 range = (int32)last - start + 1;
	// An empty range has to be turned away, as it is the divisor below.
	if (range <= 0) {
		warning("Mult: video key of \"%s\" plays frames %d to %d, none", fileName, start, last);
		return;
	}
	// Wraps inside the range: with frames 10 to 19 and a delta of 23 it is frame 13.
	const int16 frame = (int16)(start + delta % range);
	// Bit 0x80 is meant for openImd alone and is taken out here.
	player.playFrame(frame, flags & 0x7F, key.paletteFirst, key.paletteLast, start, last);
}

// Takes the whole back surface as the new clean background, so it has to run while no object is
// drawn there that should later disappear. Without both surfaces it does nothing.
void Mult_v2::copyBackToAnimSurface() {
	const Video &video = *_vm->_video;
	if (_animSurface && _vm->_draw->_backSurface)
		_vm->_video->drawSprite(_vm->_draw->_backSurface, _animSurface, 0, 0, video._surfWidth - 1,
		                        video._surfHeight - 1, 0, 0, 0);
}

void Mult_v2::playMultInit() {
	Draw &draw = *_vm->_draw;
	const Video &video = *_vm->_video;
	startPlaying();
	// An existing animation surface means that the objects were set up elsewhere. They are used as
	// they are, and clearing the ownership keeps freeMultKeys from freeing them.
	if (_animSurface) {
		_ownsObjects = false;
		return;
	}
	_vm->_util->setFrameRate(_curData->frameRate);
	_animLeft = _animTop = 0;
	_animWidth = video._surfWidth;
	_animHeight = video._surfHeight;
	makeOwnObjects();

	int16 width = _animWidth, height = _animHeight;
	draw.scaleCoords(0, &width, &height);
	draw.createSpriteSurface(Draw::kAnimSurface, width, height, 0);
	Draw::setSurface(_animSurface, draw.sprite(Draw::kAnimSurface));
	// Filled before the first animate, because wiping an object copies from this surface.
	copyBackToAnimSurface();
	_ownsObjects = true;
}

// Draws the static keys of _curFrame. A layer of 0 or more is a global static layer number, -1
// draws nothing, and lower values count background pictures from -2: -4 is the third id of
// backgroundIds.
void Mult_v2::drawStatics(bool &stop) {
	Scenery &scenery = *_vm->_scenery;
	Draw &draw = *_vm->_draw;
	const Common::Array<StaticKey> &keys = _curData->staticKeys;
	// The last key stands for all of them, so the keys must be in frame order.
	if (keys.size() > 0 && _curFrame < keys[keys.size() - 1].frame)
		stop = false;
	for (uint i = 0; i < keys.size(); i++) {
		if (keys[i].frame != _curFrame || keys[i].layer == -1)
			continue;
		if (keys[i].layer >= 0) {
			int16 layer = keys[i].layer;
			const int16 slot = findLayer(true, layer);
			if (slot < 0) {
				warning("Mult: no static layer %d", keys[i].layer);
				continue;
			}
			scenery._shownStatic = slot;
			scenery._shownStaticLayer = layer;
			scenery.renderStatic(slot, layer);
		} else {
			// The mult's own background pictures.
			const int32 picture = -(int32)keys[i].layer - 2;
			if (picture >= (int32)_curData->backgroundIds.size()) {
				warning("Mult: no background picture %d of %u", picture, _curData->backgroundIds.size());
				continue;
			}
			draw._destSprite = Draw::kBackSurface;
			draw._rectLeft = _curData->backgroundIds[picture];
			draw._destX = 0;
			draw._destY = 0;
			draw._transparent = 0;
			draw.spriteOperation(Draw::kOpLoadSprite);
			scenery._shownStatic = -1;
		}
		// Otherwise wiping an object would bring the previous background back.
		copyBackToAnimSurface();
	}
}

// Applies the animation keys of _curFrame through channel 0's object mapping. Unlike stepChannel
// it lets a key set the object's drawing order.
void Mult_v2::drawAnims(bool &stop) {
	for (int c = 0; c < kAnimColumns; c++) {
		const Common::Array<AnimKey> &keys = _curData->animKeys[c];
		if (keys.size() > 0 && _curFrame < keys[keys.size() - 1].frame)
			stop = false;
	}
	for (int16 c = 0; c < kAnimColumns; c++) {
		MultObject *obj = channelObject(0, c);
		if (!obj)
			continue;
		const Common::Array<AnimKey> &keys = _curData->animKeys[c];
		for (uint i = 0; i < keys.size(); i++) {
			if (keys[i].frame != _curFrame)
				continue;
			if (keys[i].layer == -1)
				obj->animData->still = 1;
			else
				applyAnimKey(*obj, keys[i], true);
		}
	}
}

// Moves to the next frame and hands over to endCycle once the frame number reaches the layer's
// count: with 8 frames, going from 7 to 8 ends the cycle. A layer the animation does not have
// leaves the object untouched.
void Mult_v2::advanceAnim(MultObject &object) {
	Scenery &scenery = *_vm->_scenery;
	MultAnimData &anim = *object.animData;
	if (anim.layer >= scenery.getAnimLayersCount(anim.animation))
		return;
	if (anim.animationType == kTypeStopped) {
		anim.paused = 1;
		anim.frame = 0;
		return;
	}
	if (anim.animationType != kTypeFrozenFrame)
		anim.frame++;
	const Scenery::AnimLayer &layer = *scenery.getAnimLayer(anim.animation, anim.layer);
	if (anim.frame < layer.framesCount) {
		anim.cycleEnded = 0;
		return;
	}
	endCycle(object, layer, true);
}

// Copies the clean background over the object's dirty rectangle. Left and top are cut to the
// animation area before the size is taken: columns 10 to 49 with the area starting at 20 give a
// width of 30. An untouched rectangle (1000 to 0) comes out negative and is skipped.
void Mult_v2::restoreDirty(const MultObject &object) {
	Draw &draw = *_vm->_draw;
	const int16 left = MAX(object.dirtyLeft, _animLeft);
	const int16 top = MAX(object.dirtyTop, _animTop);
	const int16 width = object.dirtyRight - left + 1;
	const int16 height = object.dirtyBottom - top + 1;
	if (width <= 0 || height <= 0)
		return;
	draw._srcSprite = Draw::kAnimSurface;
	draw._destSprite = Draw::kBackSurface;
	// The animation surface starts at the area's corner, so source positions are relative to it
	// while the destination is not.
	draw._rectLeft = left - _animLeft;
	draw._rectTop = top - _animTop;
	// For this operation the right and bottom fields carry a width and a height.
	draw._rectRight = width;
	draw._rectBottom = height;
	draw._destX = left;
	draw._destY = top;
	draw._transparent = 0;
	draw.spriteOperation(Draw::kOpBlit);
}

void Mult_v2::drawObject(MultObject &object, int16 flags) {
	const MultAnimData &anim = *object.animData;
	_vm->_scenery->updateAnimLayer(anim.layer, anim.frame, anim.animation, flags, (int16)*object.screenX,
	                               (int16)*object.screenY, 1);
}

void Mult_v2::stepObject(MultObject &object) {
	MultAnimData &anim = *object.animData;
	// A pending layer wakes an object that holds its last frame, and the object goes on in this
	// same call. Other paused objects do not even count ticks.
	if (anim.animationType == kTypeHoldLastPaused && anim.pendingState != -1) {
		anim.layer = (byte)anim.pendingState;
		anim.pendingState = -1;
		anim.paused = 0;
		anim.frame = 0;
	} else if (anim.paused) {
		return;
	}
	// The tick runs from 0 to ticksPerFrame inclusive, so a value of 2 advances the animation on
	// every third call.
	if (object.tick != anim.ticksPerFrame) {
		object.tick++;
		return;
	}
	object.tick = 0;
	Goblin &goblin = *_vm->_goblin;
	// Types from 100 up are handled by the goblin code in place of advanceAnim, but only when
	// there are goblins.
	if (anim.animationType > 99 && goblin._goblinCount >= 0) {
		if (anim.animationType == kTypeGoblinWalk)
			goblin.moveAdvance(&object);
		else if (anim.animationType == kTypeGoblinAnimate)
			goblin.animateMultGoblin(&object);
		return;
	}
	advanceAnim(object);
}

// One pass: channels, list of objects, dirty rectangles, wiping, ordering, drawing, stepping and
// finally overlaps. The channels go first so that the keys of this frame already count, and
// _drawList and _drawOrder are rebuilt each time.
void Mult_v2::animate() {
	if (!_multObjects || _objCount <= 0 || !_drawOrder || !_drawList)
		return;
	Scenery &scenery = *_vm->_scenery;
	advanceChannels();

	int16 listed = 0;
	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		MultAnimData &anim = *obj.animData;
		anim.overlapWith = kNoOverlap;
		// Objects hidden this way are left out altogether, so whatever they last showed is not
		// wiped here.
		if (anim.still == kStillHidden)
			continue;
		// A still object stays listed while its last picture is on screen, so that it is wiped
		// once; after that lastLeft is kNothingShown and it drops out.
		if (!anim.still || obj.lastLeft != kNothingShown)
			_drawList[listed++] = &obj;
	}

	// Which objects change, and the rectangles they change.
	const bool newScript = laterScript();
	// Starting values the wrong way round make the ordering loop below run not at all when no
	// object counts.
	int16 minOrder = 100, maxOrder = 0;
	for (int16 i = 0; i < listed; i++) {
		MultObject &obj = *_drawList[i];
		MultAnimData &anim = *obj.animData;
		obj.dirtyLeft = obj.dirtyTop = kUntouched;
		obj.dirtyRight = obj.dirtyBottom = 0;
		obj.needRedraw = 0;
		const bool shown = obj.lastLeft != kNothingShown;
		bool measure = false;
		if (!anim.still) {
			if (!anim.paused && obj.tick == anim.ticksPerFrame) {
				obj.needRedraw = 1;
				measure = true;
			} else if (!shown) {
				obj.needRedraw = 1;
				measure = true;
			}
		} else {
			obj.needRedraw = 1;
		}
		if (measure) {
			scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, kMeasureFlags, (int16)*obj.screenX,
			                        (int16)*obj.screenY, 0);
			// An empty frame leaves only what was shown last to wipe.
			if (scenery._redrawLeft != Scenery::kEmptyRect) {
				obj.dirtyLeft = scenery._redrawLeft;
				obj.dirtyTop = scenery._redrawTop;
				obj.dirtyRight = scenery._redrawRight;
				obj.dirtyBottom = scenery._redrawBottom;
			}
		}
		// The dirty rectangle has to cover the old place and the new one: an object shown at
		// columns 10 to 29 and now at 15 to 34 gets 10 to 34. When nothing was measured, the old
		// place is all there is.
		if (shown) {
			if (!measure || obj.dirtyLeft == kUntouched) {
				obj.dirtyLeft = obj.lastLeft;
				obj.dirtyTop = obj.lastTop;
				obj.dirtyRight = obj.lastRight;
				obj.dirtyBottom = obj.lastBottom;
			} else {
				obj.dirtyLeft = MIN(obj.dirtyLeft, obj.lastLeft);
				obj.dirtyTop = MIN(obj.dirtyTop, obj.lastTop);
				obj.dirtyRight = MAX(obj.dirtyRight, obj.lastRight);
				obj.dirtyBottom = MAX(obj.dirtyBottom, obj.lastBottom);
			}
			// The later scripts' objects that show what they showed are
			// left alone.
			if (measure && newScript && obj.dirtyLeft == obj.lastLeft && obj.dirtyTop == obj.lastTop &&
			    obj.dirtyRight == obj.lastRight && obj.dirtyBottom == obj.lastBottom &&
			    anim.animation == anim.shownAnimation && anim.layer == anim.shownLayer &&
			    anim.frame == anim.shownFrame)
				obj.needRedraw = 0;
		}
		anim.shownAnimation = anim.animation;
		anim.shownLayer = anim.layer;
		anim.shownFrame = anim.frame;
		if (obj.needRedraw || !anim.still) {
			minOrder = MIN<int16>(minOrder, anim.order);
			maxOrder = MAX<int16>(maxOrder, anim.order);
		}
	}

	// Wipe what changes with the clean background.
	for (int16 i = 0; i < listed; i++) {
		MultObject &obj = *_drawList[i];
		if (!obj.needRedraw || obj.lastLeft == kNothingShown)
			continue;
		// Every wipe is done before any drawing, or a later one would erase an object already
		// drawn. Drawing sets the last rectangle again; a still object is not drawn and keeps
		// kNothingShown.
		obj.lastLeft = kNothingShown;
		restoreDirty(obj);
	}

	int16 ordered = 0;
	// _drawOrder receives positions in _drawList, not object numbers. Within one order they follow
	// the list.
	for (int16 order = minOrder; order <= maxOrder; order++) {
		for (int16 i = 0; i < listed; i++) {
			const MultObject &obj = *_drawList[i];
			if (obj.animData->order == order && (obj.needRedraw || !obj.animData->still))
				_drawOrder[ordered++] = i;
		}
	}

	// With goblins about, objects of one order stand in front of those
	// whose feet are higher up.
	if (_vm->_goblin->_goblinCount >= 0) {
		for (int16 i = 0; i < ordered; i++) {
			const MultObject &a = *_drawList[_drawOrder[i]];
			for (int16 j = i + 1; j < ordered; j++) {
				const MultObject &b = *_drawList[_drawOrder[j]];
				// Entries of different orders are never exchanged, so the grouping made above
				// stands.
				if (a.animData->order != b.animData->order)
					continue;
				if (a.dirtyBottom > b.dirtyBottom || (a.dirtyBottom == b.dirtyBottom && a.animData->busy == 1))
					SWAP(_drawOrder[i], _drawOrder[j]);
			}
		}
	}

	for (int16 i = 0; i < ordered; i++) {
		MultObject &obj = *_drawList[_drawOrder[i]];
		const MultAnimData &anim = *obj.animData;
		if (obj.needRedraw) {
			// A still object draws nothing, so the wiped area is handed to updateStatic by hand.
			if (anim.still) {
				scenery._redrawLeft = obj.dirtyLeft;
				scenery._redrawTop = obj.dirtyTop;
				scenery._redrawRight = obj.dirtyRight;
				scenery._redrawBottom = obj.dirtyBottom;
			} else {
				drawObject(obj, kDrawFlags);
				if (scenery._redrawLeft == Scenery::kEmptyRect) {
					obj.lastLeft = kNothingShown;
				} else {
					obj.lastLeft = scenery._redrawLeft;
					obj.lastTop = scenery._redrawTop;
					obj.lastRight = scenery._redrawRight;
					obj.lastBottom = scenery._redrawBottom;
				}
			}
			scenery.updateStatic(anim.order + 1);
			continue;
		}
		// Parts of this object inside another's wiped rectangle.
		for (int16 j = 0; j < ordered; j++) {
			const MultObject &other = *_drawList[_drawOrder[j]];
			if (!other.needRedraw || !overlaps(obj.dirtyLeft, obj.dirtyTop, obj.dirtyRight, obj.dirtyBottom,
			                                   other.dirtyLeft, other.dirtyTop, other.dirtyRight, other.dirtyBottom))
				continue;
			scenery._redrawLeft = other.dirtyLeft;
			scenery._redrawTop = other.dirtyTop;
			scenery._redrawRight = other.dirtyRight;
			scenery._redrawBottom = other.dirtyBottom;
			drawObject(obj, kRedrawFlags);
			scenery.updateStatic(anim.order + 1);
		}
		scenery.updateStatic(anim.order + 1);
	}

	// Stepping waits until the drawing is done; a frame changed earlier would no longer match the
	// rectangle measured for it.
	for (int16 i = 0; i < listed; i++)
		if (!_drawList[i]->animData->still)
			stepObject(*_drawList[i]);

	// Works on the rectangles now on screen and looks at each pair both ways. The last match in
	// the list wins: if objects 1, 2 and 5 all overlap, 1 and 2 get 5, and 5 gets 2. Without a
	// match, kNoOverlap from the start of the pass remains.
	for (int16 i = 0; i < listed; i++) {
		const MultObject &a = *_drawList[i];
		if (a.animData->still || a.lastLeft == kNothingShown)
			continue;
		for (int16 j = 0; j < listed; j++) {
			MultObject &b = *_drawList[j];
			if (j == i || b.animData->still || b.lastLeft == kNothingShown)
				continue;
			if (overlaps(a.lastLeft, a.lastTop, a.lastRight, a.lastBottom, b.lastLeft, b.lastTop, b.lastRight,
			             b.lastBottom))
				b.animData->overlapWith = (byte)objectNumber(&a);
		}
	}
}

} // End of namespace Gob
