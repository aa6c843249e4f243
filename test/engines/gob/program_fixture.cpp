#include "test/engines/gob/program_fixture.h"

#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/map_writer.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/stk_writer.h"
#include "test/engines/gob/tot_writer.h"

namespace GobFixture {

Bytes rampPalette() {
	Bytes p;
	for (int i = 0; i < 256; i++) {
		p.push_back((byte)(i / 4));
		p.push_back((byte)(63 - i / 4));
		p.push_back((byte)(i % 64));
	}
	return p;
}

namespace {

Bytes fillRect(int16 x, int16 y, int16 w, int16 h, int16 color) {
	return cmd(3, 3, { w16(101), val(x), val(y), val(w), val(h), val(color) });
}

// The goblins' and items' pictures: for each of the three goblins two poses
// of 8 x 14 pixels side by side, then the two items, colour 0 clear.
enum { kPoseWidth = 8, kPoseHeight = 14, kPictureWidth = 8 * kPoseWidth };
const byte kGoblinColours[3] = { 200, 60, 120 };
const byte kItemColours[2] = { 230, 170 };

Bytes goblinPicture() {
	Bytes pixels(kPictureWidth * kPoseHeight, 0);
	auto set = [&](int x, int y, byte c) { pixels[y * kPictureWidth + x] = c; };
	for (int g = 0; g < 3; g++) {
		for (int pose = 0; pose < 2; pose++) {
			const int left = (2 * g + pose) * kPoseWidth;
			for (int y = 0; y < 10; y++)
				for (int x = y < 3 ? 2 : 1; x < (y < 3 ? 6 : 7); x++)
					set(left + x, y, (byte)(kGoblinColours[g] + (y == 1 && (x == 3 || x == 4) ? 3 : 0)));
			// Legs together, then apart: the walk.
			for (int y = 10; y < kPoseHeight; y++) {
				const int a = pose ? 1 : 2, b = pose ? 6 : 5;
				set(left + a, y, kGoblinColours[g]);
				set(left + b, y, kGoblinColours[g]);
			}
		}
	}
	for (int i = 0; i < 2; i++)
		for (int y = 8; y < kPoseHeight; y++)
			for (int x = 1; x < 7; x++)
				set((6 + i) * kPoseWidth + x, y, (byte)(kItemColours[i] + (x + y) % 3));
	return pixels;
}

// Layers 3g to 3g + 2: goblin g standing, walking (six frames), acting
// (twelve frames); layers 9 and 10 the items.
Bytes goblinAnim() {
	std::vector<AnimLayerDecl> layers;
	for (int g = 0; g < 3; g++) {
		const byte still = (byte)(2 * g), apart = (byte)(2 * g + 1);
		AnimLayerDecl stand, walk, act;
		stand.transparent = walk.transparent = act.transparent = 1;
		stand.frames = { { { 1, still, 0, 0 } } };
		for (int f = 0; f < 6; f++)
			walk.frames.push_back({ { 1, f % 3 == 2 ? still : apart, 0, 0 } });
		for (int f = 0; f < 12; f++)
			act.frames.push_back({ { 1, f >= 6 && f < 10 ? apart : still, 0, f >= 6 && f < 10 ? (int16)2 : (int16)0 } });
		layers.push_back(stand);
		layers.push_back(walk);
		layers.push_back(act);
	}
	for (int i = 0; i < 2; i++) {
		AnimLayerDecl item;
		item.transparent = 1;
		item.frames = { { { 1, (byte)(6 + i), 0, 0 } } };
		layers.push_back(item);
	}
	return animResource(layers);
}

// The idle animations the goblins borrow from the library goblin's rows
// (animation 9): layer k, for goblin k mod 3, hops twice.
Bytes idleAnim() {
	std::vector<AnimLayerDecl> layers(30);
	for (int k = 0; k < 30; k++) {
		AnimLayerDecl &hop = layers[k];
		hop.transparent = 1;
		for (int f = 0; f < 8; f++)
			hop.frames.push_back({ { 1, (byte)(2 * (k % 3)), 0, (int16)(f % 4 == 1 || f % 4 == 2 ? -3 : 0) } });
	}
	return animResource(layers);
}

// Every state of goblin g's table: walking and climbing on the walk
// layer, the actions on the act layer, the rest standing.
GoblinRecord goblinRecord(int g) {
	GoblinRecord r;
	r.borrowedGoblin = 3;
	for (int row = 0; row < 40; row++) {
		const int16 layer = row < 10 ? 1 : row < 12 ? 2 : row < 18 ? 1 : 0;
		r.states.push_back(stateEntry(row, 0, 0, (int16)(3 * g + layer)));
	}
	return r;
}

GoblinRecord itemRecord(int i, int16 x, int16 y) {
	GoblinRecord r;
	r.x = x;
	r.y = y;
	r.states.push_back(stateEntry(0, 0, 0, (int16)(9 + i)));
	return r;
}

MapFile goblinMap() {
	MapFile m;
	for (int y = kGoblinFloorTop; y < MapFile::kHeight; y++)
		for (int x = 0; x < MapFile::kWidth; x++)
			m.pass[y][x] = 1;
	// A rock on the floor's back rows; a ladder up to a ledge.
	for (int y = kGoblinFloorTop; y < kGoblinFloorTop + 2; y++)
		for (int x = kGoblinRockX; x < kGoblinRockX + 2; x++)
			m.pass[y][x] = 0;
	for (int x = kGoblinLadderX - 3; x <= kGoblinLadderX + 4; x++)
		m.pass[kGoblinLedgeY][x] = 1;
	for (int y = kGoblinLedgeY + 1; y < kGoblinFloorTop; y++)
		m.pass[y][kGoblinLadderX] = 3;
	for (int g = 0; g < 4; g++)
		m.goblins.push_back(goblinRecord(g == 3 ? 0 : g));
	m.objects = { itemRecord(0, 0, 0), itemRecord(1, 0, 0) };
	m.hasItemTable = true;
	m.itemObjects = { -1, 0, 1 };
	return m;
}

// The room's byte code: the goblins and items placed, then a frame a loop
// pass until the game ends.
std::vector<Bytes> goblinRoom() {
	enum { kButtons = 4, kAction = 150, kFlag = 151, kItemResult = 152, kMultX = 160, kMultY = 161, kMultData = 162, kName = 170 };
	const int16 floorY = (int16)(kGoblinFloorTop * 6), ledgeY = (int16)(kGoblinLedgeY * 6);
	auto ifElse = [](byte buttons, const Bytes &then, const Bytes &otherwise) {
		return join({ u8(funcOpcode(0, 8)), expr({ var(kButtons), op(36), imm(buttons) }), then, u8(0xC0), otherwise });
	};
	auto walkWith = [](int16 action) {
		return block({ cmd(0, 9, { var(kAction), expr({ imm(action) }) }), goblinCall(1005, { kAction, kFlag }) });
	};
	// The left button walks, the right one picks up or puts down; the
	// goblin goes on walking between clicks and its items are handled
	// every frame.
	const Bytes body = block({
		cmd(1, 4, { w16(1) }), // the pointer and buttons into the script's variables
		ifElse(1, walkWith(0), block({ ifElse(2, walkWith(4), block({ goblinCall(1010, {}) })) })),
		goblinCall(1009, { kAction, kItemResult, kFlag }),
		goblinCall(1002, {}),
		goblinCall(1003, {}),
		cmd(1, 4, { w16(40) }),
	});
	return {
		fillRect(0, 0, 320, 200, 16),
		fillRect(0, floorY, 320, 200 - floorY, 90),
		fillRect(kGoblinRockX * 12, floorY, 24, 12, 140),
		fillRect((kGoblinLadderX - 3) * 12, ledgeY, 8 * 12, 6, 90),
		fillRect(kGoblinLadderX * 12 + 2, ledgeY + 6, 8, floorY - ledgeY - 6, 180),
		drawOp(16, { animDescription(0, { { 1, kPictureWidth, kPoseHeight, 0 } }, 2) }),
		drawOp(16, { animDescription(9, { { 1, kPictureWidth, kPoseHeight, 0 } }, 3) }),
		drawOp(0x14, { w16(0), w16(0), w16(320), w16(200), w16(1), var(kMultX), var(kMultY), var(kMultData) }),
		cmd(0, 9, { strVar(kName), expr({ str("room.dat") }) }),
		goblinCall(1000, { kName }),
		goblinCall(1004, {}),
		goblinCall(250, { 0, kGoblin0X, kGoblinFloorY }),
		goblinCall(250, { 1, 8, kGoblinFloorY }),
		goblinCall(250, { 2, 20, kGoblinFloorY }),
		// The library goblin is never seen.
		goblinCall(98, { 3, 1 }),
		// The items lie about, the goblins can pick them up; the pocket
		// is empty.
		goblinCall(200, { 0 }),
		goblinCall(201, { -1 }),
		goblinCall(10, { 0, 1 }),
		goblinCall(10, { 1, 1 }),
		goblinCall(12, { 0, 5 * 12 }),
		goblinCall(13, { 0, (int16)(floorY + 3 * 6) }),
		goblinCall(12, { 1, 17 * 12 }),
		goblinCall(13, { 1, ledgeY }),
		goblinCall(40, { 5, (int16)(kGoblinFloorTop + 3), 1 }),
		goblinCall(40, { 17, kGoblinLedgeY, 2 }),
		cmd(0, 9, { var(kAction), expr({ imm(0) }) }),
		cmd(0, 9, { var(kFlag), expr({ imm(0) }) }),
		join({ u8(funcOpcode(0, 6)), body, u8(0), expr({ imm(0) }) }),
	};
}

// The maker's logo as a video: a ring of colour bands that turns, frame by
// frame (packed), over a steady tone.
Bytes logoVideo() {
	enum { kW = 80, kH = 50, kFrames = 8 };
	ImdVideo v;
	v.x = 120;
	v.y = 75;
	v.width = kW;
	v.height = kH;
	v.palette = rampPalette();
	v.sound = true;
	v.rate = 8000;
	v.sliceBytes = 800;
	v.sliceCount = 2;
	Bytes tone(800);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (byte)(128 + ((i / 10) % 2 ? 40 : -40));
	for (int f = 0; f < kFrames; f++) {
		Bytes pixels(kW * kH);
		for (int y = 0; y < kH; y++)
			for (int x = 0; x < kW; x++) {
				const int dx = x - kW / 2, dy = (y - kH / 2) * 8 / 5, r2 = dx * dx + dy * dy;
				pixels[y * kW + x] = r2 < 100 || r2 > 1500 ? 0 : (byte)(64 + ((dx > 0) * 2 + (dy > 0) + f) % 4 * 40);
			}
		const Bytes picture = imdPicture(0x82, packLzss(pixels));
		v.frames.push_back(f == 0 ? join({ imdAllSlices(join({ tone, tone })), picture }) : join({ imdSlice(tone), picture }));
	}
	return writeImd(v);
}

// An 8 x 8 font of the letters O to W, of which T, W and O are drawn.
Bytes letterFont() {
	LetFont f;
	f.first = 'O';
	f.last = 'W';
	f.glyphs.assign(f.last - f.first + 1, Bytes(8, 0));
	f.glyphs['O' - f.first] = { 0x7C, 0x82, 0x82, 0x82, 0x82, 0x82, 0x7C, 0x00 };
	f.glyphs['T' - f.first] = { 0xFE, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00 };
	f.glyphs['W' - f.first] = { 0x82, 0x82, 0x82, 0x92, 0x92, 0xAA, 0x44, 0x00 };
	return writeLetFont(f);
}

// The wide room's sign: "TWO" underlined in one colour, then again
// centred below it in another.
Bytes wideRoomSign() {
	TextItem sign;
	sign.left = kV2SignLeft;
	sign.top = kV2SignTop;
	sign.right = kV2SignLeft + 79;
	sign.bottom = kV2SignTop + 39;
	sign.background = 200;
	sign.shapes = { { 0, 0, 79, 39, 0x1F } };
	sign.stream = join({ textPosition(8, 8), Bytes({ 4, 230, 8, 'T', 'W', 'O', 9 }), textPosition(8, 24),
	                     Bytes({ 3, 0x0F, 6, 0x01, 'T', 'W', 'O', 7 }) });
	return writeTextItem(sign);
}

} // End of anonymous namespace

void writeV2ProgramGame(const TempDir &dir) {
	enum { kButtons = 4, kScrolled = 150, kIdle = 151 };
	TotFile intro;
	intro.version = '2';
	intro.variables = 200;
	intro.resources = { { rampPalette(), 0, 0 } };
	intro.texts = { wideRoomSign() };
	auto ifElse = [](int16 buttons, const Bytes &then, const Bytes &otherwise) {
		return join({ u8(funcOpcode(0, 8)), expr({ var(kButtons), op(36), imm(buttons) }), then, u8(0xC0), otherwise });
	};
	auto scrollTo = [](int16 x, int16 step) {
		return block({ drawOp(0x81, { expr({ var(kScrolled) }), val(0), val(x), val(0), val(step), val(0) }),
		               cmd(0, 9, { var(kScrolled), expr({ imm(x) }) }) });
	};
	std::vector<Bytes> commands = {
		// The wide screen of mode 13: 640 x 200.
		drawOp(0x80, { w16(0x000D), val(kV2ScreenWidth), val(200) }),
		cmd(1, 3, { u8(0x80 | 53), w16(0) }),
		fillRect(0, 0, kV2ScreenWidth, 200, 16),
	};
	// Eight coloured columns across the whole width, a floor below them.
	for (int k = 0; k < 8; k++)
		commands.push_back(fillRect((int16)(k * 80 + 10), 20, 60, 120, (int16)(40 + k * 25)));
	commands.push_back(fillRect(0, 150, kV2ScreenWidth, 50, 90));
	commands.push_back(cmd(0, 2, { w16(0) }));
	commands.push_back(cmd(0, 9, { var(kScrolled), expr({ imm(0) }) }));
	// A left click scrolls to the right half, a right click back.
	const Bytes body = block({
		cmd(1, 4, { w16(1) }),
		ifElse(1, scrollTo(kV2ScreenWidth - 320, 16),
		       block({ ifElse(2, scrollTo(0, -16), block({ cmd(0, 9, { var(kIdle), expr({ imm(0) }) }) })) })),
		cmd(1, 4, { w16(40) }),
	});
	commands.push_back(join({ u8(funcOpcode(0, 6)), body, u8(0), expr({ imm(0) }) }));
	intro.script = block(commands);
	StkArchive stk;
	stk.entries.push_back({ "intro.tot", writeTot(intro), false });
	dir.writeFile("intro.stk", writeStk(stk));
	dir.writeFile("coktel.imd", logoVideo());
	dir.writeFile("jeulet1.let", letterFont());
}

void writeProgramGame(const TempDir &dir) {
	TotFile intro;
	intro.variables = 200;
	intro.resources = { { rawSprite(goblinPicture()), kPictureWidth, kPoseHeight },
	                    { pieceTable({ { 0, 7, 0, 13 }, { 8, 15, 0, 13 }, { 16, 23, 0, 13 }, { 24, 31, 0, 13 },
	                                   { 32, 39, 0, 13 }, { 40, 47, 0, 13 }, { 48, 55, 8, 13 }, { 56, 63, 8, 13 } }) },
	                    { goblinAnim() }, { idleAnim() } };
	std::vector<Bytes> commands = {
		fillRect(40, 40, 80, 50, 200),
		fillRect(180, 100, 100, 60, 60),
		fillRect(140, 20, 30, 160, 120),
		cmd(1, 4, { w16(kBoxesMillis) }),
	};
	for (const Bytes &c : goblinRoom())
		commands.push_back(c);
	intro.script = block(commands);
	StkArchive stk;
	stk.entries.push_back({ "intro.tot", writeTot(intro), false });
	dir.writeFile("intro.stk", writeStk(stk));
	dir.writeFile("gob.lic", Bytes());
	dir.writeFile("coktel.imd", logoVideo());
	dir.writeFile("room.avo", writeMap(goblinMap()));
	dir.writeFile("room.dat", writeMap(goblinMap(), false));
	dir.writeFile("diamant1.snd", writeSnd(Bytes(400, 60), 8000));
}

} // End of namespace GobFixture
