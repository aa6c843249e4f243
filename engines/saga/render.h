#ifndef SAGA_RENDER_H
#define SAGA_RENDER_H

#include "engines/saga/gfx.h"

#include <atomic>

class OSystem;

namespace Saga {

class SagaEngine;

enum RENDER_FLAGS {
	RF_SHOW_FPS = 1 << 0,
	RF_PALETTE_TEST = 1 << 1,
	RF_TEXT_TEST = 1 << 2,
	RF_OBJECTMAP_TEST = 1 << 3,
	RF_RENDERPAUSE = 1 << 4,
	RF_PLACARD = 1 << 6,
	RF_ACTOR_PATH_TEST = 1 << 7,
	RF_MAP = 1 << 8,
	RF_DISABLE_ACTORS = 1 << 9,
	RF_DEMO_SUBST = 1 << 10
};

class Render {
public:
	Render(SagaEngine *vm, OSystem *system);
	~Render();

	bool initialized() const { return _initialized; }
	void drawScene();

	unsigned int getFlags() const { return _flags; }
	void setFlag(unsigned int flag) { _flags |= flag; }
	void clearFlag(unsigned int flag) { _flags &= ~flag; }
	void toggleFlag(unsigned int flag) { _flags ^= flag; }

	Surface *getBackGroundSurface() { return &_backGroundSurface; }
	// The frames drawn in the last whole second.
	unsigned int getFrameRate() const { return _fps; }

private:
	static void fpsTimerCallback(void *refCon);
	void fpsTimer();
	// What goes over the scene background: actors and the debug views.
	void drawOverScene(Surface &backBuffer, const Common::Point &mousePoint);

	SagaEngine *_vm;
	OSystem *_system;
	bool _initialized;
	Surface _backGroundSurface;
	// The timer thread reads and clears the counter while the game thread
	// counts frames, so both are atomic.
	std::atomic<unsigned int> _fps;
	std::atomic<unsigned int> _renderedFrameCount;
	unsigned int _flags;
};

} // End of namespace Saga

#endif
