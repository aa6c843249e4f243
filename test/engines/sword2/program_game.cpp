#include "test/engines/sword2/program_game.h"

#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/panel_writer.h"
#include "test/engines/sword2/screen_writer.h"

namespace Sword2Fixture {

namespace {

const uint32 kRoom = 2000;
const uint32 kPlayerAnim = 2001;
const uint32 kRunList = 300;
const uint32 kFnRegisterFrame = 28;
const uint32 kSortSprite = 8;
const uint32 kSpeechFont = 341;

// Rolling hills under a sky, a house with lit windows: more than a pattern.
Picture roomPicture() {
	Picture room(640, 400, 0);
	for (int y = 0; y < 400; y++)
		for (int x = 0; x < 640; x++) {
			const int hill = 250 + (int)(30 * ((x * 7 / 640) % 2 ? (x % 91) / 91.0 : 1 - (x % 91) / 91.0));
			room.at(x, y) = (byte)(y < hill ? 16 + y / 8 : 96 + ((x / 3 + y / 5) % 7) * 4 + (y - hill) / 12);
		}
	room.fill(400, 170, 140, 110, 150).fill(430, 200, 24, 30, 240).fill(490, 200, 24, 30, 240).fill(455, 240, 30, 40, 60);
	return room;
}

// Sky blues from 16, greens from 96, and the colours of the house and the
// player.
Bytes roomPalette() {
	Bytes palette(256 * 4, 0);
	auto set = [&palette](int i, int r, int g, int b) {
		palette[4 * i] = (byte)r;
		palette[4 * i + 1] = (byte)g;
		palette[4 * i + 2] = (byte)b;
	};
	for (int i = 0; i < 256; i++)
		set(i, i, i, i);
	for (int i = 0; i < 64; i++)
		set(16 + i, 60 + i, 110 + i, 200 + i / 2);
	for (int i = 0; i < 60; i++)
		set(96 + i, 30 + i, 110 + 2 * i, 30 + i / 2);
	set(150, 150, 90, 50);
	set(240, 250, 230, 120);
	set(60, 70, 40, 20);
	set(220, 240, 190, 160);
	set(180, 200, 40, 40);
	set(70, 40, 50, 160);
	return palette;
}

// A player of three colours, 24 x 60.
Picture playerPicture() {
	Picture p(24, 60, 0);
	p.fill(6, 0, 12, 12, 220).fill(2, 12, 20, 28, 180).fill(4, 40, 6, 20, 70).fill(14, 40, 6, 20, 70);
	return p;
}

} // End of anonymous namespace

Bytes registerFrameEachCycle() {
	// Ended, script 0 starts afresh in the next cycle and is not run again
	// in this one: one frame a cycle.
	return Script().pushInt(0).pushLocalAddr(0).pushInt(0).call(kFnRegisterFrame, 3).endScript().code();
}

Bytes graphicVars(uint32 type, uint32 anim, uint32 frame) {
	Bytes v(64, 0);
	for (int i = 0; i < 4; i++) {
		v[i] = (byte)(type >> (8 * i));
		v[4 + i] = (byte)(anim >> (8 * i));
		v[8 + i] = (byte)(frame >> (8 * i));
	}
	return v;
}

void writeProgramGame(const TempDir &dir) {
	GameFiles files;
	ScreenSpec room;
	room.background = roomPicture();
	room.palette = roomPalette();
	files.game.resource(kRoom) = screenResource(room);
	AnimSpec player;
	player.frames.push_back({ 300, 260, 0, playerPicture() });
	files.game.resource(kPlayerAnim) = animationResource(player);
	files.game.resource(kRunList) = runListResource({ kPlayer });
	files.playerScripts = { registerFrameEachCycle() };
	files.playerVars = graphicVars(kSortSprite, kPlayerAnim, 0);
	files.bootScript = Script()
	                       .pushInt(kRoom)
	                       .pushInt(1)
	                       .call(kFnInitBackground, 2)
	                       .pushInt(kRunList)
	                       .call(kFnSetSession, 1)
	                       .endScript()
	                       .code();
	// The system bar's dialogs (options, save, restore, quit), and the
	// speech font the save dialog's names are typed in.
	addControlPanel(files.game);
	files.game.resource(kSpeechFont) = fontResource(builderGlyphs());
	writeGameFiles(dir, files);
}

} // End of namespace Sword2Fixture
