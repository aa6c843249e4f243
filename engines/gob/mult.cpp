/*
 * Plays key-framed animations: loadMult reads the keys into _curData from an EXT item and from
 * operands in the script, and playMult then runs one pass for each frame and acts on the keys
 * whose frame equals _curFrame. Animation keys only set up the objects; animate draws them into
 * the back surface, wiping with the clean background kept in _animSurface, and moves their frames
 * on. Positions and animation data of the objects lie in arrays passed to initObjects, either a
 * caller's or the mult's own, and _ownsObjects tells which must be released. A mult has to be
 * loaded before it is played, and freeMultKeys gives back its sceneries, sound slots and keys.
 */
#include "engines/gob/mult.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/gob/data_reader.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/palanim.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>
#include "engines/gob/gob.h"
#include "engines/gob/scenery.h"

namespace Gob {

// initObjects lays this struct directly over raw bytes, so a change of its size would move the
// fields away from where the scripts expect them.
static_assert(sizeof(Mult::MultAnimData) == Mult::kAnimDataSize, "the scripts' layout of an object's animation data");

namespace {

const uint32 kSceneryBlockSize = 14;
// A text key takes 28 bytes, of which frame and command are read and these 24 passed over. A sound
// key takes 36: ten are read and 26 passed over.
const uint32 kTextKeySkipped = 24;
const uint32 kSoundKeySkipped = 26;
const int16 kEscapeKey = 0x11B;
const int16 kStopFadeLength = 10;

} // End of anonymous namespace

// Right and bottom edges belong to the rectangles, so 0 to 10 and 10 to 20 overlap in one column.
bool Mult::overlaps(int16 l1, int16 t1, int16 r1, int16 b1, int16 l2, int16 t2, int16 r2, int16 b2) {
	return r1 >= l2 && r2 >= l1 && b1 >= t2 && b2 >= t1;
}

// Limits a count to the records the remaining data can hold: 50 keys of 10 bytes with 200 bytes
// left give 20. A negative count gives 0, so the loops of the callers need no test of their own.
int16 Mult::KeyReader::count(uint32 recordSize, const char *what) {
	const int16 n = s16();
	const uint32 room = left() / recordSize;
	if (n >= 0 && (uint32)n <= room)
		return n;
	warning("Mult: %d %s keys, room for %u", n, what, room);
	return n < 0 ? 0 : (int16)room;
}

Mult::Mult(GobEngine *vm)
	: _curData(0), _curFrame(0), _ownsObjects(false), _ownPosX(0), _ownPosY(0), _ownAnimData(0),
	  _palCycleActive(false), _cycleKeyIndex(0), _savedPalette(0), _cyclePalette(), _fadePalette(),
	  _fadingRed(false), _fadingGreen(false), _fadingBlue(false), _objCount(0), _multObjects(0), _rectTables(0), _drawList(0), _drawOrder(0), _animLeft(0), _animTop(0), _animWidth(320), _animHeight(200),
	  _animSurface(0), _vm(vm) {
}

Mult::~Mult() {
	delete _curData;
	freeObjects();
	delete[] _ownPosX;
	delete[] _ownPosY;
	delete[] _ownAnimData;
	Draw::setSurface(_animSurface, 0);
}

// Drops the objects and the clean background but leaves the keys in _curData, which freeMultKeys
// releases.
void Mult::freeMult() {
	freeObjects();
	Draw::setSurface(_animSurface, 0);
	_vm->_draw->freeSprite(Draw::kAnimSurface);
}

// The three arrays are borrowed: freeObjects does not release them, and they must outlive the
// objects, which point into them. A count of zero or less just leaves no objects.
void Mult::initObjects(int16 count, int32 *posX, int32 *posY, byte *animData, uint32 animDataStride) {
	freeObjects();
	if (count <= 0)
		return;
	_objCount = count;
	_multObjects = new MultObject[count]();
	_rectTables = new RectEntry[count]();
	_drawList = new MultObject *[count]();
	_drawOrder = new int16[count]();
	for (int16 i = 0; i < count; i++) {
		MultObject &obj = _multObjects[i];
		obj.screenX = posX + i;
		obj.screenY = posY + i;
		obj.animData = (MultAnimData *)(animData + animDataStride * i);
		// An object stays hidden until an animation key or a script clears this.
		obj.animData->still = 1;
		obj.tick = 0;
		obj.lastLeft = obj.lastRight = obj.lastTop = obj.lastBottom = kNothingShown;
	}
}

// Needs _objCount to match the array still, because the goblin state arrays are released object by
// object; the count is cleared last. The null pointers make a second call harmless.
void Mult::freeObjects() {
	for (int16 i = 0; _multObjects && i < _objCount; i++) {
		delete[] _multObjects[i].goblinStates;
		delete[] _multObjects[i].goblinStateList;
	}
	delete[] _multObjects;
	delete[] _rectTables;
	delete[] _drawList;
	delete[] _drawOrder;
	_multObjects = 0;
	_rectTables = 0;
	_drawList = 0;
	_drawOrder = 0;
	_objCount = 0;
}

void Mult::freeOwnObjects() {
	// The objects go first, since they point into the arrays deleted below.
	freeMult();
	delete[] _ownPosX;
	delete[] _ownPosY;
	delete[] _ownAnimData;
	_ownPosX = _ownPosY = 0;
	_ownAnimData = 0;
	_ownsObjects = false;
}

void Mult::resetAll() {
	// The objects are dropped as well as forgotten: nothing else holds them.
	freeObjects();
	Draw::setSurface(_animSurface, 0);
	_vm->_scenery->clearTables();
}

void Mult::freeAll() {
	freeMult();
	for (int16 i = 0; i < Scenery::kMaxAnims; i++)
		_vm->_scenery->freeAnim(i);
	for (int16 i = 0; i < Scenery::kMaxStatics; i++)
		_vm->_scenery->freeStatic(i);
}

void Mult::checkFreeMult() {
	if (_curData)
		freeMultKeys();
}

// A key numbers layers through all scenes of the mult in turn. With scenes of 4, 2 and 5 layers,
// layer 5 becomes layer 1 of the second scene. The argument is changed on the way, even when -1 is
// returned, so callers pass a copy and keep the key's own number for the warning.
int16 Mult::findLayer(bool statics, int16 &layer) const {
	Scenery &scenery = *_vm->_scenery;
	const int16 count = statics ? _curData->staticCount : _curData->animCount;
	if (layer < 0)
		return -1;
	for (int16 i = 0; i < count; i++) {
		const int16 slot = statics ? _curData->staticIndices[i] : _curData->animIndices[i];
		if (slot < 0 || slot >= Scenery::kMaxStatics)
			return -1;
		const int16 layers = statics ? scenery.getStaticLayersCount(slot) : scenery.getAnimLayersCount(slot);
		if (layer < layers)
			return slot;
		layer -= layers;
	}
	return -1;
}

// A startFrame of -1 starts afresh through playMultInit, which sets _curFrame to 0; any other
// frame goes on with the objects and palette state there are.
void Mult::playMult(int16 startFrame, int16 endFrame, char checkEscape, char handleMouse) {
	if (!_curData)
		return;
	Inter &inter = *_vm->_inter;
	Util &util = *_vm->_util;
	Draw &draw = *_vm->_draw;
	_curFrame = startFrame;
	if (endFrame == -1)
		endFrame = kNoEndFrame;
	if (startFrame == -1)
		playMultInit();

	bool stop = false, endReached = false;
	do {
		// Each step below that still has work to do clears this, so the mult ends by itself on the
		// first frame where none does.
		stop = true;
		const bool background = inter.variable(kVarBackgroundMode) != 0;
		if (!background) {
			drawStatics(stop);
			drawAnims(stop);
		}
		animate();
		if (handleMouse)
			draw.animateCursor(-1);
		else
			draw.blitInvalidatedRects();
		if (!background)
			runTextKeys(stop, endReached);
		startPaletteCycle(stop);
		stepPaletteCycle();
		runFadeKeys(stop);
		runSoundKeys(_curFrame);
		// Tested after the frame was drawn, so endFrame itself is still shown.
		if (_curFrame >= endFrame)
			endReached = true;
		// A sound still playing keeps the mult going after its last key.
		if (_vm->_snd->_sampleActive)
			stop = false;
		util.processInput();
		// Comes after the steps that clear stop, or one of them would cancel the key press.
		if (checkEscape && util.checkKey() == kEscapeKey)
			stop = true;
		_curFrame++;
		util.waitEndFrame();
	} while (!stop && !endReached && !_vm->_quitRequested);

	if (endReached) {
		// _curFrame already stands on the next frame, hence the -1: ending at frame 20 with a
		// frameStart of 0 writes 20. Objects and sound are left alone on this way out, so a later
		// call can go on from there.
		inter.writeVar32(4 * kVarMultFrame, (uint32)(int32)(_curFrame - _curData->frameStart - 1));
		return;
	}
	if (_ownsObjects)
		freeOwnObjects();
	if (_vm->_snd->_sampleActive)
		_vm->_snd->stopSound(kStopFadeLength);
	// Tells the script that the mult has finished, was broken off by the key, or ended because the
	// game is quitting.
	inter.writeVar32(4 * kVarMultFrame, (uint32)-1);
}

void Mult::runTextKeys(bool &stop, bool &endReached) {
	for (uint i = 0; i < _curData->textKeys.size(); i++) {
		const TextKey &key = _curData->textKeys[i];
		if (key.frame != _curFrame)
			continue;
		if (key.cmd == 0 || key.cmd == 3) {
			stop = false;
		} else if (key.cmd == 1) {
			// Ends the play even if other steps want to go on, and makes the frame number reported
			// to the script count from 0.
			endReached = true;
			_curData->frameStart = 0;
		}
	}
}

// Only the first key of a frame takes effect, because the loop returns after it.
void Mult::startPaletteCycle(bool &stop) {
	Global &global = *_vm->_global;
	for (uint i = 0; i < _curData->palKeys.size(); i++) {
		const CycleKey &key = _curData->palKeys[i];
		if (key.frame != _curFrame)
			continue;
		stop = false;
		if (key.cmd == -1) {
			_palCycleActive = false;
			if (global._pPaletteDesc) {
				// Puts back the colours that startPlaying noted, undoing the switch to
				// _cyclePalette made when a cycling started.
				global._pPaletteDesc->colors = _savedPalette;
				_vm->_video->setFullPalette(global._pPaletteDesc);
			}
		} else {
			_palCycleActive = true;
			_cycleKeyIndex = (int16)i;
			for (int r = 0; r < kCycleRings; r++)
				_curData->cycleIndices[r] = 0;
			if (global._pPaletteDesc) {
				if (global._pPaletteDesc->colors)
					memcpy(_cyclePalette, global._pPaletteDesc->colors, sizeof(_cyclePalette));
				// The rotation then works on this copy, and the colours noted in _savedPalette
				// stay as they were.
				global._pPaletteDesc->colors = _cyclePalette;
			}
		}
		return;
	}
}

void Mult::stepPaletteCycle() {
	// A cycling an earlier mult left running names a key of that mult.
	if (!_palCycleActive || (uint)_cycleKeyIndex >= _curData->palKeys.size())
		return;
	Global &global = *_vm->_global;
	const CycleKey &key = _curData->palKeys[_cycleKeyIndex];
	for (int r = 0; r < kCycleRings; r++) {
		// A rate of 0 would divide by zero: such a ring stands still.
		if (key.rates[r] == 0 || _curFrame % key.rates[r] != 0)
			continue;
		// A ring is a column of colour numbers counted from 1 and ended by a 0, which is why 1 is
		// subtracted wherever the palette is indexed.
		int16 length = 0;
		while (length < kCycleRows && key.rings[length][r] != 0)
			length++;
		if (length < 2)
			continue;
		// The ring turns by one place: with colours 5, 6, 7, colour 5 takes the value of 6, 6 that
		// of 7, and 7 the old value of 5, which has to be saved before it is overwritten.
		byte first[3];
		memcpy(first, _cyclePalette + 3 * (key.rings[0][r] - 1), 3);
		for (int16 k = 0; k + 1 < length; k++)
			memcpy(_cyclePalette + 3 * (key.rings[k][r] - 1), _cyclePalette + 3 * (key.rings[k + 1][r] - 1), 3);
		memcpy(_cyclePalette + 3 * (key.rings[length - 1][r] - 1), first, 3);
	}
	// The colours are sent on every frame while a cycling is active, whether or not a ring has
	// turned. In 256-colour mode only the first 16 entries are sent.
	if (global._colorCount == 256) {
		_vm->_video->waitRetrace();
		for (int16 i = 0; i < 16; i++)
			_vm->_video->setPaletteEntry(i, _cyclePalette[3 * i], _cyclePalette[3 * i + 1], _cyclePalette[3 * i + 2], 0,
			                             global._videoMode);
	} else if (global._pPaletteDesc) {
		_vm->_video->setFullPalette(global._pPaletteDesc);
	}
}

void Mult::runFadeKeys(bool &stop) {
	Global &global = *_vm->_global;
	PalAnim &palAnim = *_vm->_palAnim;
	for (uint i = 0; i < _curData->fadeKeys.size(); i++) {
		const FadeKey &key = _curData->fadeKeys[i];
		if (key.frame != _curFrame)
			continue;
		stop = false;
		if (!global._pPaletteDesc)
			break;
		// The current colours are taken over first, so that whatever a key's palette does not
		// cover keeps its value. Once _fadePalette is in use there is nothing to take over.
		if (global._pPaletteDesc->colors && global._pPaletteDesc->colors != _fadePalette)
			memcpy(_fadePalette, global._pPaletteDesc->colors, sizeof(_fadePalette));
		memcpy(_fadePalette, _curData->fadePalettes[key.palIndex], sizeof(_curData->fadePalettes[key.palIndex]));
		global._pPaletteDesc->colors = _fadePalette;
		// With bit 0 clear the change is made here in one go. With it set, the fade is only
		// prepared, and bits 1 to 3 choose the components to step on later frames: a flag of 11 (1
		// + 2 + 8) fades red and blue.
		if (!(key.flag & 1)) {
			if (key.fade == 0)
				_vm->_video->setFullPalette(global._pPaletteDesc);
			else
				palAnim.fade(global._pPaletteDesc, key.fade, 0);
		} else {
			palAnim.fade(global._pPaletteDesc, key.fade, -1);
			_fadingRed = (key.flag >> 1) & 1;
			_fadingGreen = (key.flag >> 2) & 1;
			_fadingBlue = (key.flag >> 3) & 1;
		}
	}
	// Runs on each frame, with or without a key. fadeStep counts the components from 1, and a true
	// result ends that component's fade.
	bool *fading[3] = { &_fadingRed, &_fadingGreen, &_fadingBlue };
	for (int16 c = 0; c < 3; c++) {
		if (!*fading[c])
			continue;
		*fading[c] = !palAnim.fadeStep(c + 1);
		stop = false;
	}
}

void Mult::runSoundKeys(int16 frame) {
	Game &game = *_vm->_game;
	Snd &snd = *_vm->_snd;
	for (uint i = 0; i < _curData->sndKeys.size(); i++) {
		const SoundKey &key = _curData->sndKeys[i];
		if (key.frame != frame)
			continue;
		if (key.cmd == 1 || key.cmd == 4) {
			// The playing sound is stopped even when the key has no usable slot; such a key just
			// brings silence.
			snd.stopSound(0);
			if (key.soundIndex >= 0 && key.soundIndex < Game::kSoundSlots && !game._sounds[key.soundIndex].empty())
				snd.playSample(game._sounds[key.soundIndex], key.repCount, key.freq, key.fadeLength);
		} else if (key.cmd == -1) {
			if (snd._sampleActive)
				snd.stopSound(key.fadeLength);
		}
	}
}

void Mult::loadSceneries(KeyReader &r) {
	Scenery &scenery = *_vm->_scenery;
	MultData &data = *_curData;
	// The descriptions of the statics, then of the animations, follow the
	// opcode in the script.
	for (int kind = 0; kind < 2; kind++) {
		const bool statics = kind == 0;
		const int16 count = statics ? data.staticCount : data.animCount;
		for (int16 i = 0; i < count; i++) {
			// A result of 100 or more marks a scene loaded by this call: 103 means slot 3, to be
			// freed with the mult, while a plain 3 is a scene that was there before and that
			// freeSceneries must leave alone.
			int16 index = statics ? scenery.loadStatic(1) : scenery.loadAnim(1);
			const bool loaded = index >= 100;
			if (loaded)
				index -= 100;
			(statics ? data.staticLoaded : data.animLoaded)[i] = loaded;
			(statics ? data.staticIndices : data.animIndices)[i] = index;
			r.skip(kSceneryBlockSize);
		}
	}
}

// The keys have no tags or lengths of their own, so the order of the blocks is fixed, and the
// record size given to count has to match the bytes each loop reads.
void Mult::loadFrameKeys(KeyReader &r) {
	MultData &data = *_curData;
	data.frameRate = r.s16();
	for (int16 n = r.count(4, "static"), i = 0; i < n; i++) {
		StaticKey key;
		key.frame = r.s16();
		key.layer = r.s16();
		data.staticKeys.push_back(key);
	}
	for (int c = 0; c < kAnimColumns; c++) {
		for (int16 n = r.count(10, "animation"), i = 0; i < n; i++) {
			AnimKey key;
			key.frame = r.s16();
			key.layer = r.s16();
			key.posX = r.s16();
			key.posY = r.s16();
			key.order = r.s16();
			data.animKeys[c].push_back(key);
		}
	}
	for (int p = 0; p < kFadePalettes; p++)
		for (int k = 0; k < 16 * 3; k++)
			data.fadePalettes[p][k] = r.u8();
	for (int16 n = r.count(7, "fade"), i = 0; i < n; i++) {
		FadeKey key;
		key.frame = r.s16();
		key.fade = r.s16();
		key.palIndex = r.s16();
		key.flag = r.u8();
		// Refused here because runFadeKeys uses the index without a test. The key's bytes are
		// already read, so the next one starts in the right place.
		if (key.palIndex < 0 || key.palIndex >= kFadePalettes) {
			warning("Mult: fade key to palette %d of %d", key.palIndex, (int)kFadePalettes);
			continue;
		}
		data.fadeKeys.push_back(key);
	}
	for (int16 n = r.count(80, "palette cycling"), i = 0; i < n; i++) {
		CycleKey key;
		key.frame = r.s16();
		key.cmd = r.s16();
		for (int k = 0; k < kCycleRings; k++)
			key.rates[k] = r.s16();
		r.skip(4);
		for (int row = 0; row < kCycleRows; row++)
			for (int k = 0; k < kCycleRings; k++)
				key.rings[row][k] = r.u8();
		data.palKeys.push_back(key);
	}
}

void Mult::freeSceneries() {
	Scenery &scenery = *_vm->_scenery;
	for (int16 i = 0; i < _curData->staticCount; i++)
		if (_curData->staticLoaded[i])
			scenery.freeStatic(_curData->staticIndices[i]);
	for (int16 i = 0; i < _curData->animCount; i++)
		if (_curData->animLoaded[i])
			scenery.freeAnim(_curData->animIndices[i]);
}

// Reads the first ten bytes of the key; the caller skips the rest. The -1 in soundIndex makes
// runSoundKeys play nothing unless loadMult assigns a slot.
Mult::SoundKey Mult::readSoundKey(KeyReader &r) {
	SoundKey key;
	key.frame = r.s16();
	key.cmd = r.s16();
	key.freq = r.s16();
	key.fadeLength = r.s16();
	key.repCount = r.s16();
	key.resId = -1;
	key.soundIndex = -1;
	return key;
}

// Lets a sound used by several keys share one slot. The id is only peeked at and is consumed on a
// match; otherwise it stays in the script for loadSound to read.
bool Mult::takeLoadedSound(const MultData &data, SoundKey &key) {
	key.resId = scriptWordAhead();
	for (uint j = 0; j < data.sndKeys.size(); j++) {
		if (data.sndKeys[j].resId == key.resId) {
			key.soundIndex = data.sndKeys[j].soundIndex;
			_vm->_inter->readInt16();
			return true;
		}
	}
	return false;
}

// Looks at the next word without moving the script on; gives -1 when fewer than two bytes are
// left.
int16 Mult::scriptWordAhead() const {
	const Game &game = *_vm->_game;
	const byte *p = _vm->_global->_scriptPtr;
	return p && p + 2 <= game._totData + game._totSize ? (int16)READ_LE_UINT16(p) : -1;
}

void Mult::startPlaying() {
	const Global &global = *_vm->_global;
	_fadingRed = _fadingGreen = _fadingBlue = false;
	// Keeps the address of the colours, not a copy, so those colours must stay allocated while the
	// mult plays.
	_savedPalette = global._pPaletteDesc ? global._pPaletteDesc->colors : 0;
	_palCycleActive = false;
	_curFrame = 0;
}

void Mult::makeOwnObjects() {
	const int16 count = 4;
	// Clears _ownsObjects, so a caller has to set the flag after this method, not before.
	freeOwnObjects();
	_ownPosX = new int32[count]();
	_ownPosY = new int32[count]();
	_ownAnimData = new byte[count * kAnimDataSize]();
	initObjects(count, _ownPosX, _ownPosY, _ownAnimData, kAnimDataSize);
}

// Reads two streams in step: the keys from the EXT item, and the scene descriptions and sound ids
// from the script. Leaving out or reordering a read from either one shifts all that follow.
void Mult_v1::loadMult(int16 resId) {
	debugChannel(4, kDebugGameFlow, "Loading mult");
	Game &game = *_vm->_game;
	Inter &inter = *_vm->_inter;
	delete _curData;
	_curData = new MultData();
	MultData &data = *_curData;
	data.soundSlotsCount = 0;
	data.frameStart = 0;

	int32 size = 0;
	byte *buffer = game.loadExtData(resId, 0, 0, &size);
	KeyReader r(buffer, buffer && size > 0 ? (uint32)size : 0);
	// Both counts are stored less one, as signed bytes: 2 means three scenes and 0xFF means none.
	data.staticCount = (int16)((int8)r.u8() + 1);
	data.animCount = (int16)((int8)r.u8() + 1);
	// A count below zero gives none of those scenes; one above the tables'
	// size cannot be loaded.
	if (data.staticCount > kMultSlots || data.animCount > kMultSlots) {
		delete[] buffer;
		error("Mult %d uses %d statics and %d animations, at most %d each", resId, data.staticCount, data.animCount,
		      (int)kMultSlots);
	}
	loadSceneries(r);
	loadFrameKeys(r);
	for (int16 n = r.count(28, "text"), i = 0; i < n; i++) {
		TextKey key;
		key.frame = r.s16();
		key.cmd = r.s16();
		r.skip(kTextKeySkipped);
		data.textKeys.push_back(key);
	}
	for (int16 n = r.count(36, "sound"), i = 0; i < n; i++) {
		SoundKey key = readSoundKey(r);
		r.skip(kSoundKeySkipped);
		// Each command has its own operands in the script: one sound id for 1 and 4, three words
		// for 3, and as many words as freq says for 5. They must be consumed even where their
		// values are not used, or the script would go on in the middle of them.
		switch (key.cmd) {
		case 1:
		case 4: {
			if (takeLoadedSound(data, key))
				break;
			if (data.soundSlotsCount >= kMaxSoundSlots) {
				// Below the first slot loadSound would read a slot number
				// from the script: only the sound's word is passed over.
				warning("Mult: no sound slot left for sound %d", key.resId);
				inter.readInt16();
				break;
			}
			// Slots are handed out from the top down, the first sound getting the last slot.
			// freeMultKeys counts the same way, so both have to change together.
			key.soundIndex = (int16)(kMaxSoundSlots - 1 - data.soundSlotsCount);
			inter.loadSound(key.soundIndex);
			data.soundSlotsCount++;
			break;
		}
		case 3:
			for (int k = 0; k < 3; k++)
				inter.readInt16();
			break;
		case 5:
			for (int16 k = 0; k < key.freq; k++)
				inter.readInt16();
			break;
		default:
			break;
		}
		data.sndKeys.push_back(key);
	}
	if (r.isShort())
		warning("Mult %d ends early", resId);
	delete[] buffer;
}

void Mult_v1::freeMultKeys() {
	if (!_curData)
		return;
	// Needs _curData for the list of scenes and the number of sound slots, so the keys are deleted
	// last.
	freeSceneries();
	for (int16 i = 0; i < _curData->soundSlotsCount && i < kMaxSoundSlots; i++)
		_vm->_game->freeSoundSlot(kMaxSoundSlots - 1 - i);
	if (_ownsObjects)
		freeOwnObjects();
	delete _curData;
	_curData = 0;
}

void Mult_v1::switchMult(int16) {
	error("Switching mults not supported for Gob1");
}

void Mult_v1::multSub(uint16) {
	error("Switching mults not supported for Gob1");
}

void Mult_v1::playMultInit() {
	Draw &draw = *_vm->_draw;
	startPlaying();
	// With a clean background already there, the mult plays on the existing objects and area,
	// keeps the current frame rate, and leaves the objects alive when it ends.
	if (_animSurface) {
		_ownsObjects = false;
		return;
	}
	_vm->_util->setFrameRate(_curData->frameRate);
	_animLeft = _animTop = 0;
	_animWidth = 320;
	_animHeight = 200;
	makeOwnObjects();

	draw.createSpriteSurface(Draw::kAnimSurface, 320, 200, 0);
	Draw::setSurface(_animSurface, draw.sprite(Draw::kAnimSurface));
	if (_animSurface && draw._backSurface)
		_vm->_video->drawSprite(draw._backSurface, _animSurface, 0, 0, 319, 199, 0, 0, 0);
	// Makes playMult and freeMultKeys release the four objects made above.
	_ownsObjects = true;
}

void Mult_v1::drawStatics(bool &stop) {
	Scenery &scenery = *_vm->_scenery;
	Draw &draw = *_vm->_draw;
	const Common::Array<StaticKey> &keys = _curData->staticKeys;
	// Assumes the keys are sorted by frame, so that the last one tells whether a static is still
	// to come.
	if (keys.size() > 0 && _curFrame < keys[keys.size() - 1].frame)
		stop = false;
	for (uint i = 0; i < keys.size(); i++) {
		if (keys[i].frame != _curFrame || keys[i].layer == -1)
			continue;
		int16 layer = keys[i].layer;
		const int16 slot = findLayer(true, layer);
		if (slot < 0) {
			warning("Mult: no static layer %d", keys[i].layer);
			continue;
		}
		scenery._shownStatic = slot;
		scenery._shownStaticLayer = layer;
		// The new scene is drawn into the back surface and then copied to _animSurface, or animate
		// would later wipe with the old background.
		scenery.renderStatic(slot, layer);
		if (_animSurface && draw._backSurface)
			_vm->_video->drawSprite(draw._backSurface, _animSurface, 0, 0, 319, 199, 0, 0, 0);
	}
}

// When the layer is not found, the object keeps what it was showing. Otherwise the animation
// starts at its first frame, and with ticksPerFrame at 0 it moves on at each pass.
void Mult::applyAnimKey(MultObject &obj, const AnimKey &key, bool takeOrder) {
	MultAnimData &anim = *obj.animData;
	int16 layer = key.layer;
	const int16 slot = findLayer(false, layer);
	if (slot < 0) {
		warning("Mult: no animation layer %d", key.layer);
		return;
	}
	*obj.screenX = key.posX;
	*obj.screenY = key.posY;
	anim.frame = 0;
	if (takeOrder)
		anim.order = (int8)key.order;
	anim.animationType = kTypeMovingLoop;
	anim.paused = 0;
	anim.still = 0;
	anim.ticksPerFrame = 0;
	obj.tick = 0;
	anim.layer = (byte)layer;
	anim.animation = (byte)slot;
}

// Each column of keys drives the object of the same index. The stop flag is not touched, so
// animation keys alone do not keep a mult playing.
void Mult_v1::drawAnims(bool &) {
	for (int c = 0; c < kAnimColumns && c < _objCount; c++) {
		const Common::Array<AnimKey> &keys = _curData->animKeys[c];
		MultObject &obj = _multObjects[c];
		for (uint i = 0; i < keys.size(); i++) {
			const AnimKey &key = keys[i];
			if (key.frame != _curFrame)
				continue;
			if (key.layer == -1)
				obj.animData->still = 1;
			else
				applyAnimKey(obj, key, true);
		}
	}
}

// Works in separate passes over all objects: find what changes, note overlaps, wipe, draw by
// order, move the frames on. The passes must not be merged, since a wipe made after a neighbour
// was drawn would erase it.
void Mult_v1::animate() {
	if (!_rectTables)
		return;
	Scenery &scenery = *_vm->_scenery;
	Draw &draw = *_vm->_draw;
	// Start values the wrong way round, so that the drawing loop does not run when no object is
	// due or visible.
	int16 minOrder = 100, maxOrder = 0;

	// Which objects change, and the rectangles they change.
	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		const MultAnimData &anim = *obj.animData;
		RectEntry &rect = _rectTables[i];
		rect.redraw = 0;
		rect.dirtyLeft = rect.dirtyRight = rect.dirtyTop = rect.dirtyBottom = kUntouched;
		if (!anim.still && !anim.paused && obj.tick == anim.ticksPerFrame) {
			if (anim.order < minOrder)
				minOrder = anim.order;
			if (anim.order > maxOrder)
				maxOrder = anim.order;
			rect.redraw = 1;
			scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, 0, (int16)*obj.screenX,
			                        (int16)*obj.screenY, 0);
			if (scenery._redrawLeft == Scenery::kEmptyRect) {
				// An empty frame leaves only what was shown last to wipe.
				rect.left = rect.right = rect.top = rect.bottom = kUntouched;
				if (obj.lastLeft != kNothingShown) {
					rect.dirtyLeft = obj.lastLeft;
					rect.dirtyTop = obj.lastTop;
					rect.dirtyRight = obj.lastRight;
					rect.dirtyBottom = obj.lastBottom;
				}
				continue;
			}
			rect.left = scenery._redrawLeft;
			rect.top = scenery._redrawTop;
			rect.right = scenery._redrawRight;
			rect.bottom = scenery._redrawBottom;
			rect.dirtyLeft = rect.left;
			rect.dirtyTop = rect.top;
			rect.dirtyRight = rect.right;
			rect.dirtyBottom = rect.bottom;
			// The rectangle to wipe covers the old and the new picture: shown before at 10 to 30
			// and now at 14 to 34, it spans 10 to 34.
			if (obj.lastLeft != kNothingShown) {
				if (obj.lastLeft < rect.dirtyLeft)
					rect.dirtyLeft = obj.lastLeft;
				if (obj.lastTop < rect.dirtyTop)
					rect.dirtyTop = obj.lastTop;
				if (obj.lastRight > rect.dirtyRight)
					rect.dirtyRight = obj.lastRight;
				if (obj.lastBottom > rect.dirtyBottom)
					rect.dirtyBottom = obj.lastBottom;
			}
		} else if (obj.lastLeft != kNothingShown) {
			if (anim.order < minOrder)
				minOrder = anim.order;
			if (anim.order > maxOrder)
				maxOrder = anim.order;
			// The games' data was made with the first object's flag set
			// here: a still object stays on screen, the first object is
			// restored and drawn again.
			if (anim.still)
				_rectTables[0].redraw = 1;
			// An object that does not change keeps its last rectangle, so that the drawing pass
			// can tell whether a neighbour's wipe has cut into it.
			rect.dirtyLeft = rect.left = obj.lastLeft;
			rect.dirtyTop = rect.top = obj.lastTop;
			rect.dirtyRight = rect.right = obj.lastRight;
			rect.dirtyBottom = rect.bottom = obj.lastBottom;
		}
	}

	for (int16 i = 0; i < _objCount; i++) {
		MultAnimData &anim = *_multObjects[i].animData;
		anim.overlapWith = kNoOverlap;
		if (anim.still)
			continue;
		const RectEntry &a = _rectTables[i];
		for (int16 j = 0; j < _objCount; j++) {
			if (j == i || _multObjects[j].animData->still)
				continue;
			const RectEntry &b = _rectTables[j];
			// Only the overlapping object with the lowest index is recorded.
			if (overlaps(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom)) {
				anim.overlapWith = (byte)j;
				break;
			}
		}
	}

	// Wipe what changes with the clean background.
	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		const RectEntry &rect = _rectTables[i];
		if (!rect.redraw || obj.lastLeft == kNothingShown)
			continue;
		draw._srcSprite = Draw::kAnimSurface;
		draw._destSprite = Draw::kBackSurface;
		// The source is given relative to the animation area, the destination in screen
		// coordinates. _rectRight and _rectBottom hold a width and a height here, so 10 to 34
		// gives 25.
		draw._rectLeft = rect.dirtyLeft - _animLeft;
		draw._rectTop = rect.dirtyTop - _animTop;
		draw._rectRight = rect.dirtyRight - rect.dirtyLeft + 1;
		draw._rectBottom = rect.dirtyBottom - rect.dirtyTop + 1;
		draw._destX = rect.dirtyLeft;
		draw._destY = rect.dirtyTop;
		draw._transparent = 0;
		draw.spriteOperation(Draw::kOpBlit);
		// Nothing is on screen for this object until the drawing pass notes a new rectangle.
		obj.lastLeft = kNothingShown;
	}

	// Lower orders are drawn first, so higher ones end up in front.
	for (int16 order = minOrder; order <= maxOrder; order++) {
		for (int16 i = 0; i < _objCount; i++) {
			MultObject &obj = _multObjects[i];
			const MultAnimData &anim = *obj.animData;
			const RectEntry &rect = _rectTables[i];
			if (anim.order != order)
				continue;
			const int16 x = (int16)*obj.screenX, y = (int16)*obj.screenY;
			if (rect.redraw) {
				if (!anim.still) {
					scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, Scenery::kClipToAnimArea, x, y,
					                        1);
					// A frame that draws nothing shows nothing to wipe later;
					// the planes in front of it are redrawn all the same.
					if (scenery._redrawLeft == Scenery::kEmptyRect) {
						obj.lastLeft = kNothingShown;
					} else {
						obj.lastLeft = scenery._redrawLeft;
						obj.lastTop = scenery._redrawTop;
						obj.lastRight = scenery._redrawRight;
						obj.lastBottom = scenery._redrawBottom;
					}
				}
				// The static planes in front of this order were covered by the drawing and have to
				// be put back over it.
				scenery.updateStatic(order + 1);
			} else if (!anim.still) {
				// Parts of this object inside another's wiped rectangle.
				for (int16 j = 0; j < _objCount; j++) {
					const RectEntry &other = _rectTables[j];
					if (!other.redraw || other.dirtyLeft == kUntouched)
						continue;
					if (!overlaps(rect.dirtyLeft, rect.dirtyTop, rect.dirtyRight, rect.dirtyBottom, other.dirtyLeft,
					              other.dirtyTop, other.dirtyRight, other.dirtyBottom))
						continue;
					// Limits the drawing to the wiped part; the rest of this object is still
					// intact on the back surface.
					scenery._redrawLeft = other.dirtyLeft;
					scenery._redrawTop = other.dirtyTop;
					scenery._redrawRight = other.dirtyRight;
					scenery._redrawBottom = other.dirtyBottom;
					scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, Scenery::kClipToRedrawRect, x, y,
					                        1);
					scenery.updateStatic(order + 1);
				}
			}
		}
	}

	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		MultAnimData &anim = *obj.animData;
		if (anim.still || anim.paused)
			continue;
		// The tick counts from 0 up to ticksPerFrame, so a value of 2 shows each frame for three
		// passes.
		if (obj.tick == anim.ticksPerFrame) {
			obj.tick = 0;
			if (anim.animationType == kTypeStopped) {
				anim.frame = 0;
				anim.paused = 1;
			} else {
				advanceAnim(obj);
			}
		} else {
			obj.tick++;
		}
	}
}

// Called when the frame number has just run past the last frame; the animation type decides what
// follows. cycleEnded is set for each type, also for those that change nothing else.
void Mult::endCycle(MultObject &object, const Scenery::AnimLayer &layer, bool holdsOnPausedType) {
	MultAnimData &anim = *object.animData;
	switch (anim.animationType) {
	case kTypeLoop:
		anim.frame = 0;
		break;
	case kTypeMovingLoop:
		anim.frame = 0;
		*object.screenX += layer.deltaX;
		*object.screenY += layer.deltaY;
		break;
	case kTypeNextAnimation:
		anim.frame = 0;
		anim.animation = anim.nextAnimation;
		anim.layer = anim.nextLayer;
		break;
	case kTypeStopAfterNext:
		anim.frame = 0;
		// The animation runs through once more from frame 0; on its next due tick animate finds
		// the stopped type, resets the frame and pauses it.
		anim.animationType = kTypeStopped;
		break;
	case kTypeStill:
		anim.frame = 0;
		anim.still = 1;
		break;
	case kTypeHoldLast:
	case kTypeHoldLastPaused:
		if (anim.animationType == kTypeHoldLastPaused && !holdsOnPausedType)
			break;
		// The frame is already one too far: in an animation of five frames it stands at 5 and goes
		// back to 4.
		anim.frame--;
		anim.paused = 1;
		break;
	default:
		break;
	}
	anim.cycleEnded = 1;
}

void Mult_v1::advanceAnim(MultObject &object) {
	MultAnimData &anim = *object.animData;
	const Scenery::AnimLayer &layer = *_vm->_scenery->getAnimLayer(anim.animation, anim.layer);
	anim.frame++;
	// Frames run from 0 to framesCount - 1, so with five frames the step from 4 to 5 ends the
	// cycle.
	if (anim.frame < layer.framesCount) {
		anim.cycleEnded = 0;
		return;
	}
	// With false, kTypeHoldLastPaused neither steps back nor pauses here; only kTypeHoldLast does.
	endCycle(object, layer, false);
}

} // End of namespace Gob
