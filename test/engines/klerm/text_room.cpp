#include "test/engines/klerm/text_room.h"

#include <string.h>

TextRoom::TextRoom(const std::function<void(KlermTarget &, KlermTest::Game &)> &prepare) {
	KlermTest::Assembler boot;
	boot.loadRoom(1).breakHere();
	KlermTest::Game game = KlermTarget::roomGame(KlermTest::pictureRoom(1, KlermTest::Picture(320, 128)), boot);
	if (prepare)
		prepare(t, game);
	t.write(game);
	e = t.start();
	if (!e)
		return;
	e->runBootscript();
	// The camera stands still, as after the room's first frame: talk text
	// waits while it moves.
	e->camera._previous = e->camera._cur;
	vs = &e->_virtScreens[Klerm::kMainVirtScreen];
	for (int y = 0; y < vs->h; y++)
		memset(vs->getPixels(0, y), kPaper, vs->w);
}
