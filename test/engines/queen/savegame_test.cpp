#include <gtest/gtest.h>

#include "backends/saves/compressed/compressed-saves.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "engines/queen/walk.h"
#include "test/engines/queen/fixture.h"
#include "test/support/failing_saves.h"

#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

using namespace QueenFixture;

namespace {

// Saved games kept in memory by file name.
class MemorySaves : public Common::SaveFileManager {
public:
	class Out : public Common::OutSaveFile {
	public:
		Out(std::vector<byte> &target, bool fail) : _target(target), _fail(fail) {}
		uint32 write(const void *data, uint32 size) override {
			_buffer.insert(_buffer.end(), (const byte *)data, (const byte *)data + size);
			return size;
		}
		void finalize() override {
			if (!_fail)
				_target = _buffer;
		}
		bool ioFailed() const override { return _fail; }

	private:
		std::vector<byte> &_target;
		std::vector<byte> _buffer;
		bool _fail;
	};
	class In : public Common::InSaveFile {
	public:
		explicit In(const std::vector<byte> &data) : _data(data) {}
		bool eos() const override { return _pos >= _data.size(); }
		uint32 read(void *out, uint32 size) override {
			uint32 n = std::min<uint32>(size, _data.size() - _pos);
			memcpy(out, _data.data() + _pos, n);
			_pos += n;
			return n;
		}
		uint32 pos() const override { return _pos; }
		uint32 size() const override { return _data.size(); }
		void seek(int32 offset, int whence) override { _pos = whence == 0 ? offset : _pos + offset; }

	private:
		std::vector<byte> _data;
		uint32 _pos = 0;
	};

	Common::OutSaveFile *openForSaving(const char *name) override {
		if (refuseCreate)
			return nullptr;
		return new Out(files[name], failWrite);
	}
	// Saves are read as the save-file manager reads them: a compressed
	// file is inflated, any other handed on as it is.
	Common::InSaveFile *openForLoading(const char *name) override {
		auto it = files.find(name);
		return it == files.end() ? nullptr : wrapCompressedReadStream(new In(it->second));
	}
	void listSavefiles(const char *prefix, bool *marks, int num) override {
		for (int i = 0; i < num; ++i) {
			char name[32];
			snprintf(name, sizeof(name), "%s%02d", prefix, i);
			marks[i] = files.count(name) != 0;
		}
	}

	std::map<std::string, std::vector<byte>> files;
	bool refuseCreate = false;
	bool failWrite = false;
};

// A save as a gzip member of stored blocks: bytes changed in it inflate
// without complaint, and only the checksum at the end tells.
std::vector<byte> storedGzip(const std::vector<byte> &data) {
	z_stream z;
	memset(&z, 0, sizeof(z));
	deflateInit2(&z, 0, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
	std::vector<byte> out(deflateBound(&z, data.size()));
	z.next_in = (Bytef *)data.data();
	z.avail_in = (uInt)data.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	deflate(&z, Z_FINISH);
	out.resize(z.total_out);
	deflateEnd(&z);
	return out;
}

class QueenSaveGameTest : public QueenTestBase {
protected:
	void SetUp() override {
		QueenTestBase::SetUp();
		_system.setSavefileManager(&_saves);
		// A save that fails says so in a message box; the watch closes it.
		_system.setDelayHook([this](uint) { _messages.onWait(); });
		// Loading dresses Joe again from both of his banks.
		std::vector<Entry> entries = defaultEntries("PEM10");
		entries.push_back({ "JOE_B.BBK", pcBank() });
		_game.writeRebuilt("PEM10", entries);
		_engine.reset(startEngineOnWrittenGame());
	}
	void TearDown() override {
		_engine.reset();
		_system.setSavefileManager(nullptr);
		_system.setDelayHook(nullptr);
		QueenTestBase::TearDown();
	}

	Queen::Logic *logic() { return _engine->logic(); }

	// A recognisable state in every part that a save carries.
	void setState(int16 base) {
		logic()->inventoryItem(0, 1);
		logic()->inventoryItem(3, base);
		_engine->graphics()->bob(0)->x = base + 100;
		_engine->graphics()->bob(0)->y = base + 50;
		logic()->currentRoom(2);
		logic()->objectData(2)->state = base + 7;
		logic()->objectData(3)->name = -base;
		logic()->itemData(1)->state = base + 9;
		logic()->gameState(5, base);
		logic()->gameState(210, -base);
		logic()->talkSelected(85)->hasTalkedTo = true;
		logic()->talkSelected(85)->values[3] = base + 3;
		logic()->joeFacing(Queen::DIR_BACK);
		logic()->puzzleAttemptCount(base & 0xFF);
		if (logic()->numObjectDescriptions() > 0)
			logic()->objectDescription(1)->lastShown = base + 11;
	}
	struct Snapshot {
		uint16 slot3, room, objState, itemState, descSeen;
		int16 objName, gs5, gs210, talk;
		uint8 puzzle;
		bool talked;
		bool operator==(const Snapshot &o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
	};
	Snapshot snapshot() {
		Snapshot s;
		memset(&s, 0, sizeof(s));
		s.slot3 = logic()->inventoryItem(3);
		s.room = logic()->currentRoom();
		s.objState = logic()->objectData(2)->state;
		s.objName = logic()->objectData(3)->name;
		s.itemState = logic()->itemData(1)->state;
		s.gs5 = logic()->gameState(5);
		s.gs210 = logic()->gameState(210);
		s.talk = logic()->talkSelected(85)->values[3];
		s.talked = logic()->talkSelected(85)->hasTalkedTo;
		s.puzzle = logic()->puzzleAttemptCount();
		if (logic()->numObjectDescriptions() > 0)
			s.descSeen = logic()->objectDescription(1)->lastShown;
		return s;
	}

	MemorySaves _saves;
	MessageWatch _messages{ _system };
	std::unique_ptr<Queen::QueenEngine> _engine;
};

TEST_F(QueenSaveGameTest, SlotFileNames) {
	EXPECT_STREQ("queen.s00", Queen::QueenEngine::saveFileName(0).c_str());
	EXPECT_STREQ("queen.s03", Queen::QueenEngine::saveFileName(3).c_str());
	EXPECT_STREQ("queen.s99", Queen::QueenEngine::saveFileName(99).c_str());
	EXPECT_STREQ("queen.asd", Queen::QueenEngine::saveFileName(255).c_str());
}

TEST_F(QueenSaveGameTest, HeaderAndBlockLayout) {
	setState(20);
	_engine->saveGame(3, "In the jungle");
	ASSERT_EQ(1u, _saves.files.count("queen.s03"));
	const std::vector<byte> &f = _saves.files["queen.s03"];
	ASSERT_GE(f.size(), 48u);
	EXPECT_EQ(0, memcmp(f.data(), "QNDL", 4));
	EXPECT_EQ(1u, READ_BE_UINT32(&f[4]));
	EXPECT_EQ(0u, READ_BE_UINT32(&f[8]));
	const uint32 n = READ_BE_UINT32(&f[12]);
	EXPECT_EQ(f.size() - 48, n);
	EXPECT_EQ(_engine->saveStateSize(1), n);
	EXPECT_STREQ("In the jungle", (const char *)&f[16]);

	// Past the areas: the inventory slots, then Joe's bob position and the room.
	uint32 areaBytes = 0;
	for (int r = 1; r <= _engine->grid()->numRooms(); ++r)
		areaBytes += 16 * _engine->grid()->areaMax(r);
	const byte *logicPart = &f[48 + 2 + areaBytes];
	EXPECT_EQ(1, READ_BE_UINT16(logicPart));
	EXPECT_EQ(20, READ_BE_UINT16(logicPart + 6));
	EXPECT_EQ(120, READ_BE_UINT16(logicPart + 8));
	EXPECT_EQ(70, READ_BE_UINT16(logicPart + 10));
	EXPECT_EQ(2, READ_BE_UINT16(logicPart + 12));
	// The block's last value is the sound's song.
	EXPECT_EQ((uint16)_engine->sound()->lastOverride(), READ_BE_UINT16(&f[f.size() - 2]));
}

TEST_F(QueenSaveGameTest, DescriptionIsCutTo31Characters) {
	_engine->saveGame(1, "0123456789012345678901234567890123456789");
	const std::vector<byte> &f = _saves.files["queen.s01"];
	EXPECT_EQ(std::string("0123456789012345678901234567890"), std::string((const char *)&f[16]));
	EXPECT_EQ(0, f[47]);
}

TEST_F(QueenSaveGameTest, LoadingRestoresTheSavedState) {
	setState(20);
	const Snapshot saved = snapshot();
	_engine->saveGame(0, "Quicksave");
	ASSERT_EQ(1u, _saves.files.count("queen.s00"));

	setState(40);
	logic()->currentRoom(1);
	logic()->talkSelected(85)->hasTalkedTo = false;
	_engine->loadGame(0);
	EXPECT_TRUE(saved == snapshot());
	EXPECT_EQ(120, logic()->joeX());
	EXPECT_EQ(70, logic()->joeY());
	EXPECT_EQ(Queen::DIR_BACK, logic()->joeFacing());

	// The same save compressed, as it lies on disk.
	_saves.files["queen.s01"] = storedGzip(_saves.files["queen.s00"]);
	setState(40);
	_engine->loadGame(1);
	EXPECT_TRUE(saved == snapshot());
}

TEST_F(QueenSaveGameTest, QuickSaveAndLoadKeysWaitForAFrameWhereSavingIsAllowed) {
	Queen::Input *input = _engine->input();
	input->fastMode(true);
	input->cutawayRunning(true);
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_F11, 0));
	_system.pushEvent(TestSystem::keyUp(Common::KEYCODE_F11, 0));
	_engine->runFrame(false);
	_engine->runFrame(false);
	EXPECT_EQ(0u, _saves.files.count("queen.s00"));
	EXPECT_TRUE(input->quickSave());

	input->cutawayRunning(false);
	setState(20);
	const Snapshot saved = snapshot();
	_engine->runFrame(false);
	ASSERT_EQ(1u, _saves.files.count("queen.s00"));
	EXPECT_FALSE(input->quickSave());
	Queen::QueenEngine::SaveHeader header;
	delete _engine->readSaveHeader(0, &header);
	EXPECT_STREQ("Quicksave", header.description);

	// The load key waits the same way, then brings the saved state back.
	setState(40);
	input->cutawayRunning(true);
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_F6, 0));
	_system.pushEvent(TestSystem::keyUp(Common::KEYCODE_F6, 0));
	_engine->runFrame(false);
	EXPECT_EQ(40, logic()->gameState(5));
	input->cutawayRunning(false);
	_engine->runFrame(false);
	EXPECT_FALSE(input->quickLoad());
	EXPECT_TRUE(saved == snapshot());
}

TEST_F(QueenSaveGameTest, AutosaveIsNotListedAmongTheSlots) {
	_engine->saveGame(255, "Autosave");
	_engine->saveGame(7, "Seven");
	EXPECT_EQ(1u, _saves.files.count("queen.asd"));
	_saves.files["queen.s09"] = std::vector<byte>(10, 'x');  // no tag

	bool marks[100];
	char descriptions[100][32];
	memset(descriptions, '?', sizeof(descriptions));
	_engine->listSaves(marks, descriptions);
	EXPECT_TRUE(marks[7]);
	EXPECT_STREQ("Seven", descriptions[7]);
	EXPECT_TRUE(marks[9]);
	EXPECT_STREQ("", descriptions[9]);
	EXPECT_FALSE(marks[0]);
	EXPECT_EQ('?', descriptions[0][0]);
}

TEST_F(QueenSaveGameTest, BadFilesLeaveTheRunningGameAsItWas) {
	setState(20);
	_engine->saveGame(2, "good");
	const std::vector<byte> good = _saves.files["queen.s02"];

	struct Case {
		const char *what;
		std::vector<byte> file;
	};
	std::vector<Case> cases;
	cases.push_back({ "truncated block", std::vector<byte>(good.begin(), good.end() - 3) });
	cases.push_back({ "header only", std::vector<byte>(good.begin(), good.begin() + 48) });
	cases.push_back({ "cut inside the header", std::vector<byte>(good.begin(), good.begin() + 20) });
	std::vector<byte> wrongTag = good;
	wrongTag[0] = 'X';
	cases.push_back({ "wrong tag", wrongTag });
	std::vector<byte> zeroSize = good;
	WRITE_BE_UINT32(&zeroSize[12], 0);
	cases.push_back({ "data size 0", zeroSize });
	// Tables of another size: one value more, with the size to match.
	std::vector<byte> longer = good;
	longer.push_back(0);
	longer.push_back(0);
	WRITE_BE_UINT32(&longer[12], READ_BE_UINT32(&longer[12]) + 2);
	cases.push_back({ "block of another size", longer });
	std::vector<byte> huge = good;
	WRITE_BE_UINT32(&huge[12], 0xFFFFFFF0);
	cases.push_back({ "absurd size", huge });
	std::vector<byte> badRoom = good;
	uint32 areaBytes = 0;
	for (int r = 1; r <= _engine->grid()->numRooms(); ++r)
		areaBytes += 16 * _engine->grid()->areaMax(r);
	WRITE_BE_UINT16(&badRoom[48 + 2 + areaBytes + 12], 999);
	cases.push_back({ "room out of range", badRoom });
	// Compressed and damaged so that it inflates to more than the engine
	// reads, with a value of the block changed into another good one: only
	// the checksum at the end, which the engine never reaches, shows it.
	// The game states follow the room, the objects and the items.
	const size_t gameState5 = 48 + 2 + areaBytes + 12 + 2 + 16 * logic()->numObjects() + 10 * logic()->numItems() + 2 * 5;
	ASSERT_EQ(20, (int16)READ_BE_UINT16(&good[gameState5]));
	std::vector<byte> changed = good;
	changed[gameState5 + 1] ^= 1;
	changed.insert(changed.end(), 100, 0x5A);
	std::vector<byte> damaged = storedGzip(changed);
	damaged[damaged.size() - 8] ^= 1;
	cases.push_back({ "compressed, longer and changed", damaged });

	setState(40);
	const Snapshot running = snapshot();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_saves.files["queen.s05"] = c.file;
		_engine->loadGame(5);
		EXPECT_TRUE(running == snapshot());
	}
	_engine->loadGame(42);  // no file at all
	EXPECT_TRUE(running == snapshot());
}

// A file that ends before the size its header gives is a short read,
// whatever that size is; a block read whole that does not fit the tables is
// a corrupted one.
TEST_F(QueenSaveGameTest, AFileShorterThanItsHeaderSaysIsAReadError) {
	setState(20);
	_engine->saveGame(2, "good");
	const std::vector<byte> good = _saves.files["queen.s02"];
	const uint32 n = READ_BE_UINT32(&good[12]);
	auto withSize = [&](uint32 size, size_t extra) {
		std::vector<byte> f = good;
		WRITE_BE_UINT32(&f[12], size);
		f.insert(f.end(), extra, 0);
		return f;
	};
	struct Case {
		const char *what;
		std::vector<byte> file;
		const char *warning;
	} const cases[] = {
		{ "two bytes short of another size", withSize(n + 2, 0), "WARNING: Error reading savegame file!" },
		{ "short of a size no save has", withSize(0xFFFFFFF0, 0), "WARNING: Error reading savegame file!" },
		{ "another size, read whole", withSize(n + 2, 2), "WARNING: Corrupted savegame file!" },
		{ "a size no save has, read whole", withSize(Queen::QueenEngine::SAVESTATE_MAX_SIZE, Queen::QueenEngine::SAVESTATE_MAX_SIZE - n),
		  "WARNING: Corrupted savegame file!" },
	};
	setState(40);
	const Snapshot running = snapshot();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_saves.files["queen.s05"] = c.file;
		testing::internal::CaptureStderr();
		_engine->loadGame(5);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::string(c.warning) + "\n", err);
		EXPECT_TRUE(running == snapshot());
	}
}

TEST_F(QueenSaveGameTest, VersionZeroKeepsPuzzleCounterAndDescriptions) {
	setState(20);
	_engine->saveGame(4, "old");
	std::vector<byte> f = _saves.files["queen.s04"];
	// A version-0 file: no puzzle counter and no descriptions before the song.
	const uint32 dropped = 2 * (1 + 4 * logic()->numObjectDescriptions());
	f.erase(f.end() - 2 - dropped, f.end() - 2);
	WRITE_BE_UINT32(&f[4], 0);
	WRITE_BE_UINT32(&f[12], READ_BE_UINT32(&f[12]) - dropped);
	_saves.files["queen.s04"] = f;

	setState(40);
	_engine->loadGame(4);
	EXPECT_EQ(20, logic()->gameState(5));
	EXPECT_EQ(40, logic()->puzzleAttemptCount());
	if (logic()->numObjectDescriptions() > 0) {
		EXPECT_EQ(51, logic()->objectDescription(1)->lastShown);
	}
}

TEST_F(QueenSaveGameTest, TablesTooBigForASaveWriteNothing) {
	// 1900 objects take 30400 bytes of the block alone, past its limit.
	ByteWriter jas;
	jas.fill(0, 20).be16(1).be16(0).be16(1900).be16(0);
	for (int i = 1; i <= 1900; ++i)
		jas.be16(i).be16(0).be16(0).be16(0).be16(0).be16(1).be16(0).be16(0);
	jas.be16(0).be16(1900).be16(0);  // room data, room sound; the rest is cut
	_game.writeRebuilt("aEM10", { { "QUEEN.JAS", jas.bytes() }, { "QUEEN2.JAS", textFile() } });
	_engine.reset(startEngineOnWrittenGame());
	ASSERT_EQ(1900, logic()->numObjects());
	ASSERT_GE(_engine->saveStateSize(1), (uint32)Queen::QueenEngine::SAVESTATE_MAX_SIZE);

	const std::vector<byte> old(60, 'o');
	_saves.files["queen.s07"] = old;
	EXPECT_FALSE(_engine->saveGame(7, "too big"));
	EXPECT_EQ(old, _saves.files["queen.s07"]);
	ASSERT_EQ(1u, _messages.seen.size());
	EXPECT_EQ("Failed to save game state to file:\n\nqueen.s07", _messages.seen[0]);
}

TEST_F(QueenSaveGameTest, SaveFailuresWriteNothing) {
	_saves.refuseCreate = true;
	_engine->saveGame(6, "x");
	EXPECT_EQ(0u, _saves.files.count("queen.s06"));
	_saves.refuseCreate = false;
	_saves.failWrite = true;
	_engine->saveGame(6, "x");
	EXPECT_TRUE(_saves.files["queen.s06"].empty());
}

// The journal, the quick-save key and the autosave all save through
// saveGame: whichever way the file is lost, the player reads its name on
// screen (the autosave only warns), the old save of the slot stays and the
// game plays on.
TEST_F(QueenSaveGameTest, AFailedSaveIsShownAndKeepsTheOldFile) {
	const struct Case {
		const char *what;
		FailingSaves::Failure failure;
		uint16 slot;
		const char *file;
		bool shown;
	} cases[] = {
		{ "folder missing", FailingSaves::kOpenFails, 3, "queen.s03", true },
		{ "write refused", FailingSaves::kWriteFails, 4, "queen.s04", true },
		{ "disk full when finishing", FailingSaves::kFinishFails, Queen::QueenEngine::SLOT_QUICKSAVE, "queen.s00", true },
		// Nobody asked for the autosave: it warns and the game is not stopped.
		{ "autosave", FailingSaves::kFinishFails, Queen::QueenEngine::SLOT_AUTOSAVE, "queen.asd", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FailingSaves failing;
		failing.failure = c.failure;
		const std::vector<byte> old(40, 'o');
		failing.files[c.file] = old;
		// The engine keeps the manager it was made with.
		_system.setSavefileManager(&failing);
		_engine.reset(startEngineOnWrittenGame());
		_messages.seen.clear();
		setState(21);
		const Snapshot before = snapshot();

		testing::internal::CaptureStderr();
		EXPECT_FALSE(_engine->saveGame(c.slot, "lost"));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.file)) << err;
		if (c.shown) {
			ASSERT_EQ(1u, _messages.seen.size());
			EXPECT_EQ(std::string("Failed to save game state to file:\n\n") + c.file, _messages.seen[0]);
		} else {
			EXPECT_TRUE(_messages.seen.empty());
		}
		EXPECT_EQ(old, failing.files[c.file]);
		EXPECT_TRUE(before == snapshot());
		EXPECT_EQ(nullptr, g_gui.topDialog());

		// The game goes on: the next save, once the folder works, goes
		// through without a word.
		failing.failure = FailingSaves::kOpenFails;
		EXPECT_FALSE(_engine->saveGame(c.slot, "again"));
		EXPECT_EQ(c.shown ? 2u : 0u, _messages.seen.size());
		_engine.reset();
		_system.setSavefileManager(&_saves);
	}
	_engine.reset(startEngineOnWrittenGame());
	_messages.seen.clear();
	EXPECT_TRUE(_engine->saveGame(3, "kept"));
	EXPECT_TRUE(_messages.seen.empty());
	EXPECT_FALSE(_saves.files["queen.s03"].empty());
}

} // namespace
