/*
 * Plays run-length coded animations by drawing one frame at a time into the scene's background
 * picture. load() copies a resource into a slot and records where its frames start; step() then
 * decodes the next frame and queues a timed event for the one after, until the slot is paused.
 * Scene and cutaway animations share one id range, and _cutawayActive holds the scene's animations
 * back while a cutaway is shown. playCutaway() takes its entries from the table that
 * readCutawayTable() supplies, and returnFromCutaway() restarts the scene animations that were
 * playing.
 */
#include "engines/saga/animation.h"
#include "engines/saga/render.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "gui/debugger.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/events.h"
#include "engines/saga/interface.h"
#include "engines/saga/saga.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// Frame commands.
enum {
	// These marks are matched whole and lie below 0x40. From 0x40 up, the top two bits name the
	// operation and the low six hold a count less one.
	kFrameStart = 0x0F,
	kLongUncompressedRun = 0x10,
	kNoOperation = 0x1F,
	kLongCompressedRun = 0x20,
	kEndOfRow = 0x2F,
	kReposition = 0x30,
	kEndOfFrame = 0x3F
};

const int kFirstCutawayId = kMaxAnimations;
const int kLastAnimationId = kMaxAnimations + kMaxCutawayAnimations - 1;

// Reads a frame's operands; running past the resource is fatal.
struct FrameReader {
	const byte *data;
	uint32 length;
	uint32 pos;

	void need(uint32 n) const {
		// Comparing n with length first keeps length - n from wrapping when n is large.
		if (n > length || pos > length - n)
			error("decodeFrame() Animation data ends inside a frame");
	}
	byte u8() {
		need(1);
		return data[pos++];
	}
	uint16 u16be() {
		need(2);
		const uint16 v = READ_BE_UINT16(data + pos);
		pos += 2;
		return v;
	}
	void skip(uint32 n) {
		need(n);
		pos += n;
	}
};

} // End of anonymous namespace

Anim::Anim(SagaEngine *vm) : _vm(vm), _cutawayActive(false), _cutawayList(0), _cutawayListLength(0) {
	memset(_animations, 0, sizeof(_animations));
	memset(_cutawayAnimations, 0, sizeof(_cutawayAnimations));
}

Anim::~Anim() {
	dropAll();
	dropCutawayTable();
}

// Keeps a decoded copy, so data stays the caller's. A partial record at the end is ignored: 20
// bytes give two records. An empty table still allocates one record.
void Anim::readCutawayTable(const byte *data, size_t length) {
	dropCutawayTable();
	_cutawayListLength = (int)(length / 8);
	_cutawayList = (CutawayRecord *)malloc((_cutawayListLength ? _cutawayListLength : 1) * sizeof(CutawayRecord));
	for (int i = 0; i < _cutawayListLength; i++) {
		const byte *record = data + i * 8;
		_cutawayList[i].backgroundResourceId = READ_LE_UINT16(record);
		_cutawayList[i].animResourceId = READ_LE_UINT16(record + 2);
		_cutawayList[i].cycles = READ_LE_UINT16(record + 4);
		_cutawayList[i].frameRate = READ_LE_UINT16(record + 6);
	}
}

void Anim::dropCutawayTable() {
	free(_cutawayList);
	_cutawayList = 0;
	_cutawayListLength = 0;
}

// Tells whether row operands take two bytes or one. fillFrameOffsets() and decodeFrame() must both
// go by it, or they would disagree on where a frame ends.
bool Anim::longData() const {
	return _vm->getGameType() != kGameTypeFirst || _vm->isMacResources();
}

// Returns the pointer itself by reference, so load() and dropAll() can replace or clear the slot.
// The id must already be checked; no range test is made here.
AnimationSlot *&Anim::slotRef(int animId) {
	return animId < kFirstCutawayId ? _animations[animId] : _cutawayAnimations[animId - kFirstCutawayId];
}

// An id out of range or an empty slot is fatal, so callers use the result without a null test.
// hasAnimation() asks the same without that risk.
AnimationSlot *Anim::validateAnimationId(int animId) {
	if (animId < 0 || animId > kLastAnimationId)
		error("validateAnimationId: animId out of range");
	AnimationSlot *anim = slotRef(animId);
	if (!anim)
		error("validateAnimationId: animId=%i unassigned", animId);
	return anim;
}

void Anim::deleteAnimation(AnimationSlot *&anim) {
	if (!anim)
		return;
	free(anim->data);
	free(anim->frameStarts);
	delete anim;
	anim = 0;
}

void Anim::dropAll() {
	for (int id = 0; id <= kLastAnimationId; id++)
		deleteAnimation(slotRef(id));
}

void Anim::cmdAnimInfo() {
	GUI::Debugger *console = _vm->getDebugger();
	if (!console)
		return;
	int count = 0;
	while (count < kMaxAnimations && _animations[count])
		count++;
	console->consolePrintf("There are %d animations loaded:\n", count);
	for (int id = 0; id < kMaxAnimations; id++) {
		if (const AnimationSlot *anim = _animations[id])
			console->consolePrintf("%02d: Frames: %u Flags: %u\n", id, (unsigned)anim->lastFrame, (unsigned)anim->flags);
	}
}

// Replaces what the slot held and leaves the new animation paused at frame 0. The data is copied,
// so the caller may free its buffer. Step count, delay, flags and link must be set after this
// call, which resets them.
void Anim::load(int animId, const byte *data, size_t length) {
	if (animId < 0 || animId > kLastAnimationId)
		error("Anim::load could not find unused animation slot");
	if (length < kAnimationHeaderSize)
		error("Anim::load animation %d: %d bytes, too short for its header", animId, (int)length);
	AnimationSlot *&slotPointer = slotRef(animId);
	deleteAnimation(slotPointer);

	AnimationSlot *anim = new AnimationSlot();
	anim->data = (byte *)malloc(length);
	if (!anim->data)
		error("%s Memory allocation error.", "Anim::load");
	memcpy(anim->data, data, length);
	anim->dataLength = (uint32)length;

	MemoryReadStreamEndian headerReadS(anim->data, anim->dataLength, _vm->isBigEndian());
	anim->magic = READ_LE_UINT16(anim->data);
	headerReadS.seek(2);
	anim->pictureWidth = headerReadS.readUint16();
	anim->pictureHeight = headerReadS.readUint16();
	// The header holds a frame count and a one-based loop frame. A count of 12 gives lastFrame 11;
	// a loop byte of 1 gives loopTo 0, and 0 gives -1, which step() takes as no loop.
	anim->lastFrame = (int16)(anim->data[8] - 1);
	anim->loopTo = (int16)(anim->data[9] - 1);

	anim->frameStarts = (uint32 *)malloc((anim->lastFrame + 1 > 0 ? anim->lastFrame + 1 : 1) * sizeof(uint32));
	if (!anim->frameStarts)
		error("%s Memory allocation error.", "Anim::load");
	slotPointer = anim;
	fillFrameOffsets(anim);

	anim->nextFrame = 0;
	anim->stepsDone = 0;
	anim->stepsWanted = (uint16)(anim->lastFrame < 0 ? 0 : anim->lastFrame);
	anim->stepDelay = kDefaultStepDelay;
	anim->flags = 0;
	anim->nextId = -1;
	anim->state = kAnimStatePause;
}

// Walks the marks without drawing, because a frame's length is known only by reading up to its
// kEndOfFrame. The operand sizes skipped here must match those decodeFrame() reads, or later
// offsets would point into the middle of a frame.
void Anim::fillFrameOffsets(AnimationSlot *anim) {
	const bool longFormat = longData();
	FrameReader in = { anim->data, anim->dataLength, kAnimationHeaderSize };
	for (int frame = 0; frame <= anim->lastFrame; frame++) {
		anim->frameStarts[frame] = in.pos;
		for (;;) {
			const byte mark = in.u8();
			if (mark == kEndOfFrame)
				break;
			switch (mark) {
			case kFrameStart:
				// Two bytes of x, one or two of y, and nine that decodeFrame() passes over as
				// well.
				in.skip(longFormat ? 13 : 12);
				continue;
			case kNoOperation:
			case kLongCompressedRun:
				in.skip(3);
				continue;
			case kEndOfRow:
				in.skip(longFormat ? 4 : 3);
				continue;
			case kReposition:
				in.skip(2);
				continue;
			case kLongUncompressedRun:
				in.skip(in.u16be());
				continue;
			default:
				break;
			}
			if (mark >= 0xC0)
				continue;
			if (mark >= 0x80)
				in.skip(1);
			else if (mark >= 0x40)
				in.skip((mark & 0x3F) + 1);
			else
				error("Encountered unknown RLE marker %i", mark);
		}
	}
}

// Draws one frame over what buffer already holds, taking it as rows of pictureWidth one-byte
// pixels. Data that ends early, an unknown mark or a position outside the picture is fatal.
void Anim::decodeFrame(AnimationSlot *anim, size_t frameOffset, byte *buffer, size_t bufferLength) {
	const size_t pictureSize = (size_t)anim->pictureWidth * anim->pictureHeight;
	if (pictureSize > bufferLength)
		error("decodeFrame() Buffer size inadequate");
	const bool longFormat = longData();
	FrameReader in = { anim->data, anim->dataLength, (uint32)MIN<size_t>(frameOffset, anim->dataLength) };

	// The position may reach the picture's end (a run that ends there);
	// only the pixels written must lie inside it.
	int64 position = 0;
	int64 xStart = 0, yStart = 0;
	auto checkPosition = [&](int64 p, int64 limit) {
		if (p < 0 || p > limit)
			error("VALIDATE_WRITE_POINTER: writePointer=%p buf=%p", (void *)(buffer + p), (void *)buffer);
	};
	// Literal runs set skipZero, so a 0 there keeps the pixel beneath; repeated runs do paint 0.
	// The position is tested and advanced in both cases.
	auto put = [&](byte pixel, bool skipZero) {
		checkPosition(position, (int64)pictureSize - 1);
		if (pixel || !skipZero)
			buffer[position] = pixel;
		position++;
	};

	for (;;) {
		const byte mark = in.u8();
		switch (mark) {
		case kFrameStart:
			xStart = in.u16be();
			yStart = longFormat ? in.u16be() : in.u8();
			in.skip(1 + 8);
			position = yStart * anim->pictureWidth + xStart;
			checkPosition(position, pictureSize);
			continue;
		case kLongUncompressedRun: {
			const uint16 count = in.u16be();
			for (uint16 i = 0; i < count; i++)
				put(in.u8(), true);
			continue;
		}
		case kNoOperation:
			in.skip(3);
			continue;
		case kLongCompressedRun: {
			const uint16 count = in.u16be();
			const byte pixel = in.u8();
			for (uint16 i = 0; i < count; i++)
				put(pixel, false);
			continue;
		}
		case kEndOfRow: {
			const int16 xOffset = (int16)in.u16be();
			const int16 newRow = longFormat ? (int16)in.u16be() : (int16)in.u8();
			// Counts from the frame's start, not from the current position. With width 320, xStart
			// 20 and yStart 10, a row of 2 and an offset of -5 give 12 * 320 + 15 = 3855.
			position = (yStart + newRow) * anim->pictureWidth + xStart + xOffset;
			checkPosition(position, pictureSize);
			continue;
		}
		case kReposition:
			position += (int16)in.u16be();
			checkPosition(position, pictureSize);
			continue;
		case kEndOfFrame:
			return;
		default:
			break;
		}
		// Tested from the highest range down, since each test is just a lower bound. 0xC5 moves on
		// six pixels, 0x85 writes the next byte six times, and 0x45 copies the six bytes that
		// follow.
		if (mark >= 0xC0) {
			position += (mark & 0x3F) + 1;
			checkPosition(position, pictureSize);
		} else if (mark >= 0x80) {
			const byte pixel = in.u8();
			for (int i = 0; i < (mark & 0x3F) + 1; i++)
				put(pixel, false);
		} else if (mark >= 0x40) {
			for (int i = 0; i < (mark & 0x3F) + 1; i++)
				put(in.u8(), true);
		} else {
			error("decodeFrame() Invalid RLE marker encountered");
		}
	}
}

byte *Anim::backgroundPicture(size_t &length) {
	// Frames are drawn into the scene's picture, which the frame render
	// copies to the screen.
	Surface *backGround = _vm->_render ? _vm->_render->getBackGroundSurface() : 0;
	// With no picture, step() still counts frames and queues events; it just draws nothing.
	if (!backGround || !backGround->pixels) {
		length = 0;
		return 0;
	}
	length = (size_t)backGround->w * backGround->h;
	return (byte *)backGround->pixels;
}

void Anim::queueStep(int animId, int32 time) {
	if (!_vm->_events)
		return;
	Event event;
	event.type = kEvTOneshot;
	event.code = kAnimEvent;
	event.op = kEventFrame;
	event.param = animId;
	event.time = time;
	_vm->_events->queueEvent(event);
}

// Advances an animation by one step and queues the next. A scene animation's step during a cutaway
// is dropped, not queued again, but its state stays, and returnFromCutaway() uses that to find
// those to restart. With playing false, a paused animation ends its chain of events here.
void Anim::step(int animId, int32 vectorTime, bool playing) {
	if ((animId > kFirstCutawayId && !_cutawayActive) || (animId < kFirstCutawayId && _cutawayActive))
		return;
	AnimationSlot *anim = validateAnimationId(animId);
	if (playing)
		anim->state = kAnimStatePlaying;
	if (anim->state == kAnimStatePause)
		return;

	if (anim->stepsDone < anim->stepsWanted) {
		// An animation that paused at its end without a loop starts over.
		if (anim->nextFrame < 0 || anim->nextFrame > anim->lastFrame)
			anim->nextFrame = 0;
		size_t length;
		if (byte *picture = backgroundPicture(length))
			decodeFrame(anim, anim->frameStarts[anim->nextFrame], picture, length);
		anim->nextFrame++;
		if (anim->stepsDone < 0xFFFF)
			anim->stepsDone++;
		// nextFrame wraps while stepsDone goes on counting. With lastFrame 4, loopTo 2 and 8
		// wanted steps, the frames drawn are 0 1 2 3 4 2 3 4.
		if (anim->nextFrame > anim->lastFrame) {
			anim->nextFrame = anim->loopTo;
			if (anim->state == kAnimStateStopping || anim->loopTo == -1)
				anim->state = kAnimStatePause;
		}
	} else {
		// The wanted steps are done. An unlinked animation stops, and with kAnimFlagEndsScene it
		// also posts the scene's end after one more delay. A linked one is rewound, so that it can
		// play again later.
		anim->state = kAnimStatePause;
		if (anim->nextId == -1) {
			if ((anim->flags & kAnimFlagEndsScene) && _vm->_events) {
				Event event;
				event.type = kEvTOneshot;
				event.code = kSceneEvent;
				event.op = kEventEnd;
				event.time = anim->stepDelay + vectorTime;
				_vm->_events->queueEvent(event);
			}
			return;
		}
		anim->nextFrame = 0;
		anim->stepsDone = 0;
	}

	// The follower must be loaded by now. Its state is set before its event is queued, since a
	// step with playing false ignores a paused animation.
	if (anim->state == kAnimStatePause && anim->nextId != -1) {
		AnimationSlot *linked = validateAnimationId(anim->nextId);
		linked->state = kAnimStatePlaying;
		debug(5, "Animation ended going to %d", anim->nextId);
		queueStep(anim->nextId, 0);
	} else {
		queueStep(animId, anim->stepDelay + vectorTime);
	}
}

void Anim::playCutaway(int cut, bool fade) {
	debug(0, "playCutaway(%d, %d)", cut, fade);
	// The table comes with the chapter; a number past it names nothing.
	if (cut < 0 || cut >= _cutawayListLength) {
		warning("Anim::playCutaway: cutaway %d is not in the table of %d", cut, _cutawayListLength);
		return;
	}
	const CutawayRecord &cutaway = _cutawayList[cut];

	// One cutaway may follow another without a return between them. The panel mode is stored for
	// the first alone; storing again would save kPanelCutaway in place of the scene's mode.
	if (!_cutawayActive) {
		if (_vm->_gfx)
			_vm->_gfx->showCursor(false);
		if (Interface *panel = _vm->_interface) {
			panel->showStatusText("", -1);
			panel->setSaveReminder(0);
			panel->storeMode();
			panel->setMode(kPanelCutaway);
		}
		_cutawayActive = true;
	}
	showCutawayBackground(cutaway);

	int slot = -1;
	// The last empty or paused slot is taken, and a playing one is paused. When cutaways follow
	// while the one before still plays, the first takes slot 1, the second slot 0, and the third
	// frees slot 1 and takes it again.
	for (int i = 0; i < kMaxCutawayAnimations; i++) {
		AnimationSlot *&anim = _cutawayAnimations[i];
		if (!anim) {
			slot = i;
		} else if (anim->state == kAnimStatePause) {
			deleteAnimation(anim);
			slot = i;
		} else if (anim->state == kAnimStatePlaying) {
			anim->state = kAnimStatePause;
		}
	}
	if (slot == -1) {
		warning("Could not allocate cutaway animation slot");
		return;
	}

	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources);
	byte *resourceData;
	size_t resourceDataLength;
	_vm->_resource->loadResource(context, cutaway.animResourceId, resourceData, resourceDataLength);
	const int animId = kFirstCutawayId + slot;
	load(animId, resourceData, resourceDataLength);
	free(resourceData);

	// These come after load(), which would reset them, and before step(), which uses both. A rate
	// of 15 gives a delay of 1000 / 15 = 66.
	setStepCount(animId, cutaway.cycles);
	// A rate of none would stand still for ever: such a cutaway keeps the
	// animations' usual pace.
	setStepDelay(animId, cutaway.frameRate ? 1000 / cutaway.frameRate : kDefaultStepDelay);
	step(animId, 0, true);
}

void Anim::showCutawayBackground(const CutawayRecord &cutaway) {
	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources);
	byte *resourceData;
	size_t resourceDataLength;
	_vm->_resource->loadResource(context, cutaway.backgroundResourceId, resourceData, resourceDataLength);

	byte *buffer = 0;
	size_t bufferLength = 0;
	int width = 0, height = 0;
	if (_vm->decodeBGImage(resourceData, resourceDataLength, &buffer, &bufferLength, &width, &height) != 0) {
		warning("Anim::playCutaway: background %d does not decode", cutaway.backgroundResourceId);
		free(resourceData);
		return;
	}
	Surface *backGround = _vm->_render ? _vm->_render->getBackGroundSurface() : 0;
	if (backGround && backGround->pixels)
		backGround->blit(Common::Rect(width, height), buffer);

	// palette points into resourceData, so the resource is freed only after the colors are copied.
	// The bytes from there to its end must cover three for each color.
	const byte *palette = _vm->getImagePal(resourceData, resourceDataLength);
	if (_vm->_gfx && palette && resourceDataLength - (size_t)(palette - resourceData) >= kPaletteColors * 3) {
		PalEntry pal[kPaletteColors];
		for (int c = 0; c < kPaletteColors; c++) {
			pal[c].red = palette[c * 3];
			pal[c].green = palette[c * 3 + 1];
			pal[c].blue = palette[c * 3 + 2];
		}
		_vm->_gfx->setPalette(pal);
	}
	free(buffer);
	free(resourceData);
}

void Anim::endCutaway() {
	debug(0, "endCutaway()");
}

void Anim::returnFromCutaway() {
	debug(0, "returnFromCutaway()");
	if (!_cutawayActive)
		return;
	// The flag must be cleared first, because step() ignores scene animations while it is set.
	clearCutaway();
	for (int id = 0; id < kMaxAnimations; id++) {
		if (_animations[id] && _animations[id]->state == kAnimStatePlaying)
			continuePlaying(id, 0);
	}
}

// Ends the cutaway without restarting the scene's animations. The flag test matches recallMode()
// to the one storeMode() in playCutaway(), so a second call does nothing.
void Anim::clearCutaway() {
	debug(0, "clearCutaway()");
	if (!_cutawayActive)
		return;
	_cutawayActive = false;
	for (int i = 0; i < kMaxCutawayAnimations; i++)
		deleteAnimation(_cutawayAnimations[i]);
	if (_vm->_interface)
		_vm->_interface->recallMode();
	if (_vm->_gfx)
		_vm->_gfx->showCursor(true);
}

// Raises the step total instead of starting over; 0 extra steps resumes within the old total.
void Anim::continuePlaying(int animId, int extraSteps) {
	AnimationSlot *anim = validateAnimationId(animId);
	anim->stepsWanted = (uint16)(anim->stepsWanted + extraSteps);
	step(animId, 0, true);
}

// The follower takes this animation's delay as it is now; a later setStepDelay() on one does not
// reach the other. A followerId of -1 removes the link.
void Anim::chainTo(int animId, int followerId) {
	AnimationSlot *anim = validateAnimationId(animId);
	anim->nextId = (int16)followerId;
	if (followerId != -1)
		validateAnimationId(followerId)->stepDelay = anim->stepDelay;
}

void Anim::setStepCount(int animId, int count) {
	validateAnimationId(animId)->stepsWanted = (uint16)count;
}

void Anim::setStepDelay(int animId, int32 delay) {
	validateAnimationId(animId)->stepDelay = delay;
}

void Anim::addFlags(int animId, uint16 flags) {
	validateAnimationId(animId)->flags |= flags;
}

void Anim::removeFlags(int animId, uint16 flags) {
	validateAnimationId(animId)->flags &= ~flags;
}

// A step already queued is not withdrawn; step() meets the pause and queues no more.
void Anim::halt(int animId) {
	validateAnimationId(animId)->state = kAnimStatePause;
}

// Lets the current pass run on; step() pauses after lastFrame even if loopTo names a frame.
void Anim::stopAtLoopEnd(int animId) {
	validateAnimationId(animId)->state = kAnimStateStopping;
}

bool Anim::hasAnimation(int animId) const {
	if (animId < 0 || animId >= kMaxAnimations + kMaxCutawayAnimations)
		return false;
	return animId < kMaxAnimations ? _animations[animId] != 0 : _cutawayAnimations[animId - kMaxAnimations] != 0;
}

// Gives the frame due next, not the one last drawn; -1 follows the end of an animation without a
// loop.
int Anim::frameOf(int animId) {
	return validateAnimationId(animId)->nextFrame;
}

} // End of namespace Saga
