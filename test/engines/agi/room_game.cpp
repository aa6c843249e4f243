/*
 * Assembles two small games by hand as byte code and resource data. walkingGame takes the whole of
 * roomGame and replaces the code of logic 0, keeping the picture, view, objects and words. Each
 * condition is followed by a two-byte skip length, low byte first, that must equal the size of its
 * block.
 */
#include "test/engines/agi/room_game.h"

namespace AgiFixture {

// The outline returns to (10, 10), so the fill at (50, 30) cannot leak out. 0xF1 turns the visual
// colour off, leaving the last line in priority only.
Bytes roomPicture() {
	return { 0xF0, 0x04, 0xF6, 10, 10, 100, 10, 100, 60, 10, 60, 10, 10, 0xF0, 0x01, 0xF8, 50, 30,
	         0xF1, 0xF2, 0x0A, 0xF6, 0, 100, 159, 100, 0xFF };
}

GameSpec roomGame(int version) {
	GameSpec game;
	game.version = version;
	Code code;
	// if (isset(11)) { load.pic(v50=1) draw.pic show.pic ... }
	code.op({ 0xFF, 0x07, 11, 0xFF });
	Code block;
	block.op({ 0x03, 50, 1 })           // assignn(v50, 1)
	    .op({ 0x18, 50 })                // load.pic(v50)
	    .op({ 0x19, 50 })                // draw.pic(v50)
	    .op({ 0x1E, 1 })                 // load.view(1)
	    .op({ 0x21, 1 })                 // animate.obj(1)
	    .op({ 0x29, 1, 1 })              // set.view(1, 1)
	    .op({ 0x25, 1, 40, 80 })         // position(1, 40, 80)
	    .op({ 0x23, 1 })                 // draw(1)
	    .op({ 0x1A });                   // show.pic
	// The block is 21 bytes, giving 21, 0. print and quit follow it and run either way.
	code.op({ (int)(block.bytes.size() & 0xFF), (int)(block.bytes.size() >> 8) });
	code.bytes.insert(code.bytes.end(), block.bytes.begin(), block.bytes.end());
	code.op({ 0x65, 1 });                // print(1)
	code.op({ 0x86, 1 });                // quit(1)
	code.op({ 0x00 });
	game.logics[0].code = code.bytes;
	game.logics[0].messages = { "Hello from the tree." };
	game.pictures[1] = roomPicture();
	ViewSpec view;
	view.loops.push_back({ { solidCel(6, 10, 14) } });
	view.description = "A small box";
	game.views[1] = view;
	game.objects = { { "lamp", 0 }, { "key", 255 } };
	game.words = { { "look", 20 }, { "tree", 30 }, { "the", 0 } };
	return game;
}

GameSpec walkingGame() {
	GameSpec game = roomGame();
	Code enter;
	enter.op({ 0x03, 50, 1 }).op({ 0x18, 50 }).op({ 0x19, 50 })  // picture 1
	    .op({ 0x1E, 1 }).op({ 0x29, 0, 1 })                       // load.view(1), set.view(0, 1)
	    .op({ 0xFF, 0x01, 0, 1, 0xFF, 4, 0 }).op({ 0x25, 0, 130, 100 })  // room 1: position(0, 130, 100)
	    .op({ 0x21, 0 }).op({ 0x23, 0 })                           // animate.obj(0), draw(0)
	    .op({ 0x5A, 0, 0, 100, 167 })                             // block(0, 0, 100, 167)
	    .op({ 0x1A });                                            // show.pic
	Code code;
	code.op({ 0xFF, 0x07, 11, 0xFF, 4, 0, 0x0D, 11, 0x12, 1 });  // first cycle: reset(11), new.room(1)
	// The high byte is fixed at 0, so enter must stay below 256 bytes; it has 33.
	code.op({ 0xFF, 0x07, 5, 0xFF, (int)enter.bytes.size(), 0 });
	code.bytes.insert(code.bytes.end(), enter.bytes.begin(), enter.bytes.end());
	code.op({ 0xFF, 0x01, 2, 2, 0xFF, 2, 0, 0x12, 2 });  // if (v2 == 2) new.room(2)
	code.op({ 0x00 });
	game.logics[0].code = code.bytes;
	game.logics[1].code = { 0x00 };
	game.logics[2].code = { 0x00 };
	return game;
}

} // namespace AgiFixture
