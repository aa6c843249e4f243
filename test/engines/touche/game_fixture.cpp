// The fixture game. Episode 90 (the start) sets up room 1, whose backdrop
// (1280 x 400, backdrop 0) scrolls: key character 0, the player, stands at
// walk point 1 (300, 300); walk 0 leads to point 2 (700, 300) and walk 1
// on to point 3 (1100, 300), which lies at depth 80 (half size). The
// player's script is one stop (it restarts every cycle). A thing (hit box
// item 10, "Thing") lies at room (800, 100) - (860, 160): its action 5 makes
// the player say program text 1 ("Hello there", speech segment 1 of group
// 1), its action 6 starts conversation 1 with two choices. Song 1 starts
// with the episode. Key character 0 carries item 2 and 25 coins.

#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"

#include <stdio.h>

namespace ToucheFixture {

byte fixtureBackdropPixel(int x, int y) {
	// Buildings, windows and a ground, with a little noise: a room, not a
	// regular pattern. Never 255, which marks the scrollable width.
	int v;
	if (y > 320)
		v = 20 + ((x * 3 + y * 5) % 17);
	else if ((x / 90) % 3 == 1 && y > 120)
		v = 60 + ((x / 12 + y / 14) % 2) * 30 + (x * y) % 7;
	else
		v = 120 + (y / 6) % 40 + ((x * 7919 + y * 104729) % 5);
	return (byte)v;
}

namespace {

Image filledImage(int w, int h, byte base) {
	Image img;
	img.width = w;
	img.height = h;
	img.pixels.resize(w * h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			img.pixels[y * w + x] = (byte)((base + x / 6 + y / 5) % 62 + 1);
	return img;
}

Bytes palette() {
	Bytes p(768);
	for (int i = 0; i < 256; ++i) {
		p[i * 3] = (byte)i;
		p[i * 3 + 1] = (byte)(255 - i);
		p[i * 3 + 2] = (byte)(i * 3);
	}
	return p;
}

} // End of anonymous namespace

FixtureGame fixtureGame() {
	FixtureGame game;
	ToucheData &d = game.data;
	d.backdropWidth = kFixtureBackdropWidth;
	d.backdropHeight = kFixtureBackdropHeight;
	for (int i = 0; i <= 100; ++i) {
		char text[32];
		snprintf(text, sizeof(text), "Text %d", i);
		d.texts.push_back(text);
	}
	d.texts[85] = "Quit?";

	Image backdrop;
	backdrop.width = kFixtureBackdropWidth;
	backdrop.height = kFixtureBackdropHeight;
	backdrop.pixels.resize(backdrop.width * backdrop.height);
	for (int y = 0; y < backdrop.height; ++y)
		for (int x = 0; x < backdrop.width; ++x)
			backdrop.pixels[y * backdrop.width + x] = fixtureBackdropPixel(x, y);
	d.resources[{ Touche::kResBackdrop, 0 }] = imageBytes(backdrop);
	d.resources[{ Touche::kResRoom, 1 }] = roomBytes(0, palette());
	d.resources[{ Touche::kResSpriteImage, 0 }] = imageBytes(spriteSheet(2, 20, 40, 5));
	d.resources[{ Touche::kResSpriteImage, 12 }] = imageBytes(filledImage(640, 48, 30));
	d.resources[{ Touche::kResSpriteImage, 13 }] = imageBytes(filledImage(640, 48, 40));
	d.resources[{ Touche::kResSpriteImage, 18 }] = imageBytes(filledImage(42, 120, 10));
	d.resources[{ Touche::kResSpriteImage, 19 }] = imageBytes(filledImage(152, 80, 20));
	for (int i = 0; i < 12; ++i)
		d.resources[{ Touche::kResIconImage, i }] = imageBytes(filledImage(Touche::kIconWidth, Touche::kIconHeight, (byte)(i * 5)));

	Sequence seq;
	seq.animations = {
		{ { 0x8000 | 0, 0, 0, 0, 1 } },                       // 0: standing
		{ { 1, 8, 0, 8, 1 }, { 0x8000 | 0, 8, 0, 8, 1 } },    // 1: walking
		{ { 0x8000 | 1, 0, 0, 0, 1 } }                        // 2: talking
	};
	d.resources[{ Touche::kResSequence, 0 }] = sequenceBytes(seq);
	d.resources[{ Touche::kResMusic, kFixtureSong }] = smfSong(200);
	d.resources[{ Touche::kResSound, 1 }] = vocSound(2000, 60);

	Program p;
	p.texts = { "", "Hello there", "Choice one", "Choice two", "Thing" };
	p.clipRects = { { 0, 0, kFixtureBackdropWidth, kFixtureBackdropHeight } };
	p.points = { { 0, 0, 160 }, { kFixtureStartX, kFixtureStartY, 160 }, { 700, 300, 160 }, { 1100, 300, 80 } };
	p.walks = { { 1, 2, 0, 0, 0 }, { 2, 3, 0, 0, 0 } };
	p.hitBoxes = { { kFixtureThingItem, 0, 0, 4, 4, { 5, 6, -49, 0, 0, 0, 0, 0 }, { { 800, 100, 60, 60 }, { 0, 0, 0, 0 } } } };

	Script s;
	// Episode start.
	s.op(kOpLoadSprite, { 0, 0 }).op(kOpLoadSequence, { 0, 0 }).op(kOpLoadRoom, { 1 });
	s.op(kOpInitKeyCharScript, { 0, 255, 0, 0, 0 });
	s.op(kOpSetKeyCharBox, { 0, 1 });
	s.op(kOpSetKeyCharFrame, { 0, 0, 0, 1 }).op(kOpSetKeyCharFrame, { 0, 2, 2, 1 });
	s.op(kOpPush).op(kOpFetchWord, { 1 }).op(kOpSetFlag, { Touche::kFlagSpeechGroup });
	s.op(kOpFetchWord, { 2 }).op(kOpAddItem, { 0 });
	s.op(kOpStartMusic, { kFixtureSong });
	s.op(kOpStopScript);
	const int keyScript = s.here();
	s.op(kOpStopScript);
	const int talkScript = s.here();
	s.op(kOpStartTalk, { 256, kFixtureSpeechText - 1 }).op(kOpStopScript);
	const int askScript = s.here();
	s.op(kOpSetConversationNum, { 1 }).op(kOpStopScript);
	const int conversation = s.here();
	s.op(kOpAddChoice, { 1 }).op(kOpAddChoice, { 2 }).op(kOpStopScript);
	const int choiceOne = s.here();
	s.op(27);
	const int choiceTwo = s.here();
	s.op(27);
	p.code = s.code();
	p.actionScripts = { { kFixtureThingItem, 5, 0, talkScript }, { kFixtureThingItem, 6, 0, askScript } };
	p.conversations = { { 1, conversation, 0 }, { 0, choiceOne, 2 }, { 0, choiceTwo, 3 } };
	// Key character numbers 0 end this table: the player's script is the
	// episode's start script and the action scripts.
	p.keyCharScripts = { { 1, keyScript } };
	d.resources[{ Touche::kResProgram, 90 }] = programBytes(p);

	game.speech["V1"] = speechFileBytes({ Bytes(), vocSound(4000, 80) });
	game.speech["OBJ"] = speechFileBytes({ Bytes() });
	return game;
}

} // End of namespace ToucheFixture
