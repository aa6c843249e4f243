#ifndef TEST_ENGINES_AGI_AGI_WRITERS_H
#define TEST_ENGINES_AGI_AGI_WRITERS_H

// Writers of the AGI data formats, one per format: a struct in, bytes out.
// The game builder puts them together into a game directory of version 2
// (vol.0 and four directory files) or version 3 (one directory file, LZW
// logics and nibble-packed pictures).
//
//   AgiFixture::LogicSpec logic;
//   logic.code = { 0x65, 1, 0x86, 1, 0x00 };     // print(1) quit(1) return
//   logic.messages = { "Hello" };
//   AgiFixture::GameSpec game;
//   game.logics[0] = logic;
//   AgiFixture::writeGame(dir, game);           // version 2

#include "common/types.h"

#include <map>
#include <string>
#include <vector>

namespace AgiFixture {

typedef std::vector<byte> Bytes;

// The message key of every game but the AGDS ones.
extern const char kScrambleKey[];
extern const char kScrambleKeyAgds[];

// XORs with the key from position 0: scrambles and descrambles alike.
void scramble(Bytes &bytes, size_t from, size_t length, const char *key = kScrambleKey);

struct LogicSpec {
	Bytes code;
	std::vector<std::string> messages;
	// Messages stored plain, as version 3 games do for compressed logics.
	bool plainMessages = false;
};
Bytes writeLogic(const LogicSpec &logic, const char *key = kScrambleKey);

struct CelSpec {
	int width = 0;
	int height = 0;
	int transparent = 0;
	int mirrorLoop = 0;
	bool mirrored = false;
	// width * height colours, row after row; run-length coded on writing.
	Bytes pixels;
};
struct LoopSpec {
	std::vector<CelSpec> cels;
};
struct ViewSpec {
	std::vector<LoopSpec> loops;
	std::string description;
};
Bytes writeView(const ViewSpec &view);
// A cel of one colour.
CelSpec solidCel(int width, int height, int colour, int transparent = 0);

struct ObjectSpec {
	std::string name;
	int room = 0;
};
// entrySize 3, or 4 for Amiga-padded files.
Bytes writeObjects(const std::vector<ObjectSpec> &objects, bool scrambled, int entrySize = 3);

// Words with their group numbers, in any order.
Bytes writeWords(const std::map<std::string, int> &words);

// An LZW stream of the version 3 format that the expander turns back into
// data: a restart code and then one literal code per byte.
Bytes writeLzw(const Bytes &data);
// Codes of the given widths packed least significant bit first.
Bytes packCodes(const std::vector<std::pair<unsigned, int>> &codes);

// A picture stream with its colour arguments stored as one nibble.
Bytes packPicture(const Bytes &picture);

// Sound resource of version 2 games: four voices of notes (duration,
// frequency divider, attenuation), each list ended by 0xFFFF.
struct NoteSpec {
	int duration;
	int divider;
	int attenuation;
};
Bytes writeSound(const std::vector<std::vector<NoteSpec>> &voices);

struct GameSpec {
	int version = 2;                 // 2 or 3
	std::string name = "tst";        // file-name prefix of version 3 games
	std::map<int, LogicSpec> logics;
	std::map<int, Bytes> pictures;
	std::map<int, ViewSpec> views;
	std::map<int, Bytes> sounds;
	std::vector<ObjectSpec> objects;
	bool scrambleObjects = true;
	std::map<std::string, int> words;
	bool writeWordsFile = true;
	// The key the version 2 logics' messages are scrambled with
	// (kScrambleKeyAgds for an AGDS game).
	const char *messageKey = kScrambleKey;
};
// Writes the game's files into dir, which exists.
void writeGame(const std::string &dir, const GameSpec &game);

// The file whose checksum identifies the game: "logdir" or "<name>dir".
std::string characteristicFile(const GameSpec &game);

// Logic byte code helpers.
struct Code {
	Bytes bytes;
	Code &op(std::initializer_list<int> b) {
		for (int v : b)
			bytes.push_back((byte)v);
		return *this;
	}
};

} // namespace AgiFixture

#endif
