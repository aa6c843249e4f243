// The fixture game. Episode 90 (the start) sets up room 1, whose backdrop
// (1280 x 400, backdrop 0) scrolls: key character 0, the player, stands at
// walk point 1 (300, 300); walk 0 leads to point 2 (700, 300) and walk 1
// on to point 3 (1100, 300), which lies at depth 80 (half size); walk 2
// leads from point 1 up to point 4 (400, 200). The player has no script
// of its own: only the action scripts and the conversation run for it. A
// thing (hit box item 10, "Thing") lies at room (400, 100) - (460, 160):
// its action 5 ("Look at") makes the player say program text 1 ("Hello
// there", speech segment 1 of group 1), its action 6 ("Talk to") starts
// conversation 1 with two choices: "Choice one" sets flag 501 and leaves
// the conversation open, "Choice two" sets flag 502 and ends it. Song 1
// starts with the episode. Key character 0 carries item 2 and 25 coins.
// Episode 91 is the same room with the player at point 4.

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

Image filledImage(int w, int h, int base) {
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

// The start script of an episode: the player's sprite and sequence, the
// room, the player at a walk point, its inventory, the speech group, the
// song and the cursor.
void writeEpisodeStart(Script &s, int pointNum) {
	s.op(kOpLoadSprite, { 0, 0 }).op(kOpLoadSequence, { 0, 0 }).op(kOpLoadRoom, { 1 });
	s.op(kOpInitKeyCharScript, { 0, 255, 0, 0, 0 });
	s.op(kOpSetKeyCharBox, { 0, pointNum });
	s.op(kOpSetKeyCharFrame, { 0, 0, 0, 1 }).op(kOpSetKeyCharFrame, { 0, 2, 2, 1 });
	s.op(kOpPush).op(kOpFetchWord, { 1 }).op(kOpSetFlag, { Touche::kFlagSpeechGroup });
	s.op(kOpFetchWord, { 2 }).op(kOpAddItem, { 0 });
	s.op(kOpStartMusic, { kFixtureSong });
	// The start episode keeps the cursor hidden until its script shows it.
	s.op(kOpFetchWord, { 0 }).op(kOpSetFlag, { Touche::kFlagHideCursor });
	s.op(kOpStopScript);
}

} // End of anonymous namespace

Image fixtureIconImage(int num) {
	return filledImage(Touche::kIconWidth, Touche::kIconHeight, num * 5);
}

Image fixturePanelImage(int inventory) {
	return filledImage(640, 48, 30 + 10 * inventory);
}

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
	d.resources[{ Touche::kResSpriteImage, 12 }] = imageBytes(fixturePanelImage(0));
	d.resources[{ Touche::kResSpriteImage, 13 }] = imageBytes(fixturePanelImage(1));
	d.resources[{ Touche::kResSpriteImage, 18 }] = imageBytes(filledImage(42, 120, 10));
	d.resources[{ Touche::kResSpriteImage, 19 }] = imageBytes(filledImage(152, 80, 20));
	for (int i = 0; i < 12; ++i)
		d.resources[{ Touche::kResIconImage, i }] = imageBytes(fixtureIconImage(i));

	Sequence seq;
	seq.animations = {
		{ { 0x8000 | 0, 0, 0, 0, 1 } },                       // 0: standing
		{ { 1, 8, 0, 8, 1 }, { 0x8000 | 0, 8, 0, 8, 1 } },    // 1: walking
		{ { 0x8000 | 1, 0, 0, 0, 1 } }                        // 2: talking
	};
	d.resources[{ Touche::kResSequence, 0 }] = sequenceBytes(seq);
	d.resources[{ Touche::kResMusic, kFixtureSong }] = smfSong(200);
	d.resources[{ Touche::kResSound, 1 }] = vocSound(2000, 60);

	d.resources[{ Touche::kResProgram, 90 }] = programBytes(fixtureProgram(90));
	d.resources[{ Touche::kResProgram, kFixtureSecondEpisode }] = programBytes(fixtureProgram(kFixtureSecondEpisode));

	game.speech["V1"] = speechFileBytes({ Bytes(), vocSound(4000, 80) });
	game.speech["OBJ"] = speechFileBytes({ Bytes() });
	return game;
}

Program fixtureProgram(int episode) {
	Program p;
	p.texts = { "", "Hello there", "Choice one", "Choice two", "Thing", "Look at", "Talk to" };
	p.clipRects = { { 0, 0, kFixtureBackdropWidth, kFixtureBackdropHeight } };
	p.points = { { 0, 0, 160 }, { kFixtureStartX, kFixtureStartY, 160 }, { 700, 300, 160 }, { 1100, 300, 80 },
		{ kFixtureHighX, kFixtureHighY, 160 } };
	p.walks = { { 1, 2, 0, 0, 0 }, { 2, 3, 0, 0, 0 }, { 1, 4, 0, 0, 0 } };
	const int *t = kFixtureThingRect;
	p.hitBoxes = { { kFixtureThingItem, 0, 0, 4, 4, { kFixtureLookAction, kFixtureAskAction, -49, 0, 0, 0, 0, 0 },
		{ { t[0], t[1], t[2], t[3] }, { 0, 0, 0, 0 } } } };

	Script s;
	writeEpisodeStart(s, episode == kFixtureSecondEpisode ? 4 : 1);
	const int keyScript = s.here();
	s.op(kOpStopScript);
	const int talkScript = s.here();
	s.op(kOpStartTalk, { 256, kFixtureSpeechText }).op(kOpStopScript);
	const int askScript = s.here();
	s.op(kOpSetConversationNum, { 1 }).op(kOpStopScript);
	const int conversation = s.here();
	s.op(kOpAddChoice, { 1 }).op(kOpAddChoice, { 2 }).op(kOpStopScript);
	const int choiceOne = s.here();
	s.op(kOpFetchWord, { 1 }).op(kOpSetFlag, { kFixtureChoiceOneFlag }).op(kOpStopScript);
	const int choiceTwo = s.here();
	s.op(kOpFetchWord, { 1 }).op(kOpSetFlag, { kFixtureChoiceTwoFlag }).op(kOpEndConversation);
	p.code = s.code();
	p.actionScripts = { { kFixtureThingItem, kFixtureLookAction, 0, talkScript },
		{ kFixtureThingItem, kFixtureAskAction, 0, askScript } };
	p.conversations = { { 1, conversation, 0 }, { 0, choiceOne, 2 }, { 0, choiceTwo, 3 } };
	// Key character numbers 0 end this table; the entry is key character
	// 1's, which the episode never starts: the player has no script.
	p.keyCharScripts = { { 1, keyScript } };
	return p;
}

} // End of namespace ToucheFixture
