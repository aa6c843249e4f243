// View resources (loops of run-length coded cels) and the screen objects of
// the view table that show them.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/sprite.h"

#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

enum { kLoopStays = 4 };

// Loop for each direction 0-8.
const uint8 kLoopsFor2Or3[9] = { 4, 4, 0, 0, 0, 4, 1, 1, 1 };
const uint8 kLoopsFor4[9] = { 4, 3, 0, 0, 0, 2, 1, 1, 1 };

enum {
	kSq1HiddenView = 118,
	kKq4StillView = 172
};

} // End of anonymous namespace

int AgiEngine::decodeView(int n) {
	debugChannel(5, kDebugLevelResources, "decode_view(%d)", n);
	AgiView &view = _game.views[n];
	const uint8 *v = view.data;
	// The source is named as the loader's fatal checks name theirs, so the
	// text does not depend on where the engine was built.
	if (v == NULL)
		error("Assertion failed v != NULL (%s, %d)", "engines/agi/view", __LINE__);
	const uint8 *data = v;
	const uint32 length = view.length;
	const uint8 *end = data + length;

	// Offsets that point outside the resource name nothing: such loops
	// and cels are taken as empty.
	auto word = [&](uint32 pos) -> uint32 { return pos + 1 < length ? (uint32)(data[pos] | (data[pos + 1] << 8)) : 0xFFFFFFFF; };

	uint32 descriptionOffset = word(3);
	view.description = (descriptionOffset != 0 && descriptionOffset < length) ? (const char *)data + descriptionOffset : "";
	view.numLoops = length > 2 ? data[2] : 0;
	if (view.numLoops == 0)
		return errNoLoopsInView;

	view.loops = (AgiLoop *)calloc(view.numLoops, sizeof(AgiLoop));
	if (!view.loops)
		return errNotEnoughMemory;
	for (int i = 0; i < view.numLoops; i++) {
		AgiLoop &loop = view.loops[i];
		uint32 loopOffset = word(5 + 2 * i);
		if (loopOffset >= length) {
			warning("AGI view %d: loop %d lies outside the resource", n, i);
			continue;
		}
		loop.numCels = data[loopOffset];
		debugChannel(6, kDebugLevelResources, "view %d, num_cels = %d", n, loop.numCels);
		loop.cels = (AgiCel *)calloc(loop.numCels ? loop.numCels : 1, sizeof(AgiCel));
		if (!loop.cels) {
			for (int k = 0; k < i; k++)
				free(view.loops[k].cels);
			free(view.loops);
			view.loops = nullptr;
			view.numLoops = 0;
			return errNotEnoughMemory;
		}
		for (int j = 0; j < loop.numCels; j++) {
			AgiCel &cel = loop.cels[j];
			uint32 celOffset = word(loopOffset + 1 + 2 * j);
			uint32 pos = celOffset == 0xFFFFFFFF ? 0xFFFFFFFF : loopOffset + celOffset;
			if (pos == 0xFFFFFFFF || pos + 3 > length) {
				warning("AGI view %d: cel %d of loop %d lies outside the resource", n, j, i);
				continue;
			}
			cel.width = data[pos];
			cel.height = data[pos + 1];
			cel.transparency = data[pos + 2] & 0x0F;
			cel.mirrorLoop = (data[pos + 2] >> 4) & 7;
			cel.mirrored = data[pos + 2] >> 7;
			if (cel.mirrorLoop == i)
				cel.mirrored = 0;
			cel.data = data + pos + 3;
			cel.dataEnd = end;
		}
	}
	return errOK;
}

void AgiEngine::unloadView(int n) {
	debugChannel(5, kDebugLevelResources, "discard view %d", n);
	if (n < 0 || n >= kMaxDirs || !(_game.dirView[n].flags & kResLoaded))
		return;
	AgiView &view = _game.views[n];
	if (_sprites) {
		_sprites->eraseBoth();
		_sprites->blitBoth();
		_sprites->commitBoth();
	}
	// Objects still showing this view would point into freed data; their
	// sprites keep only the saved background, which the next erase puts back.
	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry &v = _game.viewTable[i];
		if (v.viewData == &view) {
			v.viewData = nullptr;
			v.loopData = nullptr;
			v.celData = v.prevCelData = nullptr;
		}
	}
	if (view.loops) {
		for (int i = 0; i < view.numLoops; i++)
			free(view.loops[i].cels);
		free(view.loops);
	}
	free(view.data);
	memset(&view, 0, sizeof(view));
	_game.dirView[n].flags &= ~kResLoaded;
}

void AgiEngine::setView(ViewTableEntry *v, int view) {
	// A view that is not loaded has a record without loops: the object takes
	// its number and shows nothing. Only a number past the table is refused.
	if (view < 0 || view >= kMaxDirs) {
		warning("AGI set.view of object %d to view %d, past the view table", v->entry, view);
		return;
	}
	if (gameNumber() == kGameSq1 && v->viewData && v->currentView == kSq1HiddenView && (v->flags & fDrawn)) {
		uint16 flags = v->flags;
		_sprites->eraseUpdating();
		if (v->flags & fUpdating) {
			v->flags &= ~fDrawn;
		} else {
			_sprites->eraseNonUpdating();
			v->flags &= ~fDrawn;
			_sprites->blitNonUpdating();
		}
		_sprites->blitUpdating();
		_sprites->commitBlock(v->xPos, v->yPos - v->ySize + 1, v->xPos + v->xSize - 1, v->yPos);
		v->flags = flags;
	}
	v->viewData = &_game.views[view];
	v->currentView = (uint8)view;
	v->numLoops = (uint8)v->viewData->numLoops;
	setLoop(v, v->currentLoop < v->numLoops ? v->currentLoop : 0);
}

void AgiEngine::setLoop(ViewTableEntry *v, int loop) {
	if (!v->viewData) {
		warning("Assertion failed v->viewData != NULL (%s, %d): loop %d set on object %d", __FILE__, __LINE__, loop,
		        v->entry);
		return;
	}
	if (loop > v->numLoops) {
		warning("Assertion failed v->numLoops >= n (%s, %d): loop %d set on object %d, whose view has %d loops", __FILE__,
		        __LINE__, loop, v->entry, v->numLoops);
		return;
	}
	debugChannel(6, kDebugLevelResources, "vt entry #%d, loop = %d", v->entry, loop);
	if (loop == v->numLoops)
		loop = 0;
	v->currentLoop = (uint8)loop;
	// A view without loops is refused by its decoder but stays loaded, so
	// set.view can still name it: the object then has no loop and no cel
	// and shows nothing, rather than reading a loop that is not there.
	if (v->numLoops == 0 || !v->viewData->loops) {
		warning("AGI view %d has no loops: object %d shows nothing", v->currentView, v->entry);
		v->loopData = nullptr;
		v->celData = nullptr;
		v->numCels = 0;
		v->currentCel = 0;
		return;
	}
	v->loopData = &v->viewData->loops[loop];
	v->numCels = (uint8)v->loopData->numCels;
	if (v->currentCel >= v->numCels)
		v->currentCel = 0;
	setCel(v, v->currentCel);
}

void AgiEngine::setCel(ViewTableEntry *v, int cel) {
	if (!v->viewData) {
		warning("Assertion failed v->viewData != NULL (%s, %d): cel %d set on object %d", __FILE__, __LINE__, cel,
		        v->entry);
		return;
	}
	// The last cel is numCels - 1: a cel number equal to the count names
	// no cel and would be read past the loop's cels. A loop without cels
	// takes only cel 0, which shows nothing.
	if (cel >= v->numCels && cel > 0) {
		warning("Assertion failed v->numCels >= n (%s, %d): cel %d set on object %d, whose loop has %d cels", __FILE__,
		        __LINE__, cel, v->entry, v->numCels);
		return;
	}
	v->currentCel = (uint8)cel;
	// A loop without cels, or a view without loops, has nothing to show.
	if (v->numCels == 0 || !v->loopData)
		return;
	if (gameNumber() == kGameKq4 && !(v->flags & fUpdating) && v->currentView == kKq4StillView)
		return;
	v->celData = &v->loopData->cels[cel];
	v->xSize = v->celData->width;
	v->ySize = v->celData->height;

	if (v->xPos + v->xSize > kPictureWidth) {
		v->flags |= fPositionSet;
		v->xPos = (int16)(kPictureWidth - v->xSize);
	}
	if (v->yPos - v->ySize + 1 < 0) {
		v->flags |= fPositionSet;
		v->yPos = (int16)(v->ySize - 1);
	}
	if (v->yPos <= _game.horizon && !(v->flags & fIgnoreHorizon)) {
		v->flags |= fPositionSet;
		v->yPos = (int16)(_game.horizon + 1);
	}
}

void AgiEngine::updateCel(ViewTableEntry *v) {
	if (v->flags & fSkipCelUpdate) {
		v->flags &= ~fSkipCelUpdate;
		return;
	}
	int cel = v->currentCel;
	const int last = v->numCels - 1;
	bool finished = false;
	switch (v->cycle) {
	case kCycleNormal:
		cel = cel + 1 > last ? 0 : cel + 1;
		break;
	case kCycleEndOfLoop:
		if (cel < last) {
			debugChannel(6, kDebugLevelResources, "cel %d (last = %d)", cel + 1, last);
			cel++;
			finished = cel == last;
		} else {
			finished = true;
		}
		break;
	case kCycleRevLoop:
		if (cel > 0) {
			cel--;
			finished = cel == 0;
		} else {
			finished = true;
		}
		break;
	case kCycleReverse:
		cel = cel - 1 < 0 ? last : cel - 1;
		break;
	default:
		break;
	}
	if (finished) {
		setFlag(v->motionArg1, 1);
		v->flags &= ~fCycling;
		v->direction = 0;
		v->cycle = kCycleNormal;
	}
	if (cel >= 0)
		setCel(v, cel);
}

void AgiEngine::startUpdate(ViewTableEntry *v) {
	if (v->flags & fUpdating)
		return;
	_sprites->eraseBoth();
	v->flags |= fUpdating;
	_sprites->blitBoth();
}

void AgiEngine::stopUpdate(ViewTableEntry *v) {
	if (!(v->flags & fUpdating))
		return;
	_sprites->eraseBoth();
	v->flags &= ~fUpdating;
	_sprites->blitBoth();
}

void AgiEngine::updateScreenObjects() {
	int counted = 0;
	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry *v = &_game.viewTable[i];
		const uint16 want = fAnimated | fUpdating | fDrawn;
		if ((v->flags & want) != want)
			continue;
		counted++;
		// An object whose view was unloaded, or whose view has no loops,
		// still turns and cycles: setLoop and setCel report what it lacks.
		int loop = kLoopStays;
		if (!(v->flags & fFixedLoop) && v->direction <= 8) {
			if (v->numLoops == 2 || v->numLoops == 3)
				loop = kLoopsFor2Or3[v->direction];
			else if (v->numLoops == 4)
				loop = kLoopsFor4[v->direction];
			else if (emulatedVersion() == 0x3086)
				loop = kLoopsFor4[v->direction];
		}
		// A loop equal to the count is set as loop 0 and one above it is
		// refused with its check, both by setLoop.
		if (loop != kLoopStays && loop != v->currentLoop) {
			if (emulatedVersion() <= 0x2272 || v->stepCountdown == 1)
				setLoop(v, loop);
		}
		if ((v->flags & fCycling) && v->cycleCountdown) {
			if (--v->cycleCountdown == 0) {
				updateCel(v);
				v->cycleCountdown = v->cycleInterval;
			}
		}
	}
	if (counted) {
		_sprites->eraseUpdating();
		advancePositions();
		_sprites->blitUpdating();
		_sprites->commitUpdating();
		_game.viewTable[0].flags &= ~(fOnWater | fOnLand);
	}
}

} // End of namespace Agi
