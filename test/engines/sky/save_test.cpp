// Saved games through the save-file manager: what a slot file holds, what
// a restore brings back, and the saves that must be refused whole.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/events.h"
#include "engines/sky/compact.h"
#include "engines/sky/control.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/engines/sky/sky_system.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>
#include <regex>

using namespace SkyFixture;

namespace {

// Saves and restores games through a file manager working in a temporary directory, then looks at
// what came back or was left alone. open() builds a small game from a data disk and a compact
// file, with a control on top that works on the slot in _selectedSlot. Bad saves are made by
// changing the bytes of a good one; revision 5 saves are built word by word. Script variables,
// engine state and loaded items are static and outlive these objects, so tests set them again
// before a restore and flush the caches after one that succeeds.
class SkySaveTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		// The save manager is given no path of its own and finds this directory through the
		// configuration. The entry has to be in place before the first save or restore.
		Common::ConfigManager::instance().set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		Sky::SkyEngine::_state.dataVersion = 368;
		Sky::SkyEngine::_state.flags = 0;
		Sky::SkyEngine::_state.introDone = false;
		_system.setEventManager(nullptr);
		open(5099);
	}
	// Users go before what they use: the control and the logic were handed plain pointers to the
	// compacts and the disk.
	void TearDown() override {
		_control.reset();
		_logic.reset();
		_compacts.reset();
		_disk.reset();
	}

	// The game of the minimal compact file with its first two compacts
	// saved, or of the compact file given.
	void open(uint32 entries, const CompactFile *compactFile = nullptr) {
		_control.reset();
		_logic.reset();
		_compacts.reset();
		DataDisk d;
		d.entries = entries;
		d.add(40, { 1, 2, 3 });
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		cpt.saveIds = { 0, 1 };
		_dir.writeFile("sky.cpt", compactFileBytes(compactFile ? *compactFile : cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		// The number of disk entries picks the release: 5099 is read as version 368 and 5097 as
		// 372. This replaces the version that SetUp wrote.
		Sky::SkyEngine::_state.dataVersion = _disk->determineVersion();
		_compacts.reset(new Sky::CompactDatabase());
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get()));
		// The control gets the save manager, disk, logic, compacts and system, and null for its
		// other partners. Tests on this fixture must therefore keep to calls that run without
		// them.
		_control.reset(new Sky::Control(&_saveManager, nullptr, _disk.get(), nullptr, nullptr, nullptr, _logic.get(), nullptr,
		                                _compacts.get(), &_system));
	}
	// Closes the message dialog that a refused save opens.
	void answerDialog() { _system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13)); }

	TempGameDir _dir{ "sky-save" };
	TempDir _saves{ "sky-saves" };
	DefaultSaveFileManager _saveManager;
	// The fixture does not own this system, so events or settings left on it can outlast a test.
	// SetUp clears its event manager for that reason.
	TestSystem &_system = sharedSystem();
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Logic> _logic;
	std::unique_ptr<Sky::Control> _control;
};

TEST_F(SkySaveTest, ASlotBringsBackCompactsVariablesAndResidentFiles) {
	Sky::Logic::_scriptVariables[500] = 1234;
	_compacts->compactAt(0)->x = 321;
	// Makes file 40 resident at the time of saving, so that the restore below has a file to load
	// again.
	_disk->loadOneFile(40);
	_control->_selectedSlot = 0;
	EXPECT_EQ(Sky::Control::GAME_SAVED, _control->writeSlotFile());
	EXPECT_TRUE(_saves.exists("SKY-QN.000"));

	// Everything the slot should bring back is first overwritten or dropped. Without this the
	// checks would pass even if the restore did nothing.
	Sky::Logic::_scriptVariables[500] = 9;
	_compacts->compactAt(0)->x = 1;
	_disk->flushCaches();
	EXPECT_EQ(Sky::Control::GAME_RESTORED, _control->restoreFromSlotFile(false));
	EXPECT_EQ(1234u, Sky::Logic::_scriptVariables[500]);
	EXPECT_EQ(321, _compacts->compactAt(0)->x);
	EXPECT_NE(nullptr, Sky::SkyEngine::fetchItem(40)) << "the resident files are loaded again";
	EXPECT_TRUE(Sky::SkyEngine::_state.introDone);
	_disk->flushCaches();

	// A CD save loads into the other CD release, a floppy one not across.
	open(5097);
	// open() has built a new control, so the slot number set above is gone. The call counts on a
	// fresh control starting at slot 0, the one slot written here.
	EXPECT_EQ(Sky::Control::GAME_RESTORED, _control->restoreFromSlotFile(false)) << "368 into 372";
	_disk->flushCaches();
}

TEST_F(SkySaveTest, ABadSaveIsRefusedWholeAndTheGameGoesOn) {
	_control->_selectedSlot = 1;
	ASSERT_EQ(Sky::Control::GAME_SAVED, _control->writeSlotFile());
	const std::vector<byte> good = _saves.readFile("SKY-QN.001");
	ASSERT_FALSE(good.empty());
	// The save-file manager may compress: take the data through it.
	Common::InSaveFile *in = _saveManager.openForLoading("SKY-QN.001");
	ASSERT_NE(nullptr, in);
	// The stream gives the size of the data as the game reads it, which can differ from the size
	// of the file on disk.
	std::vector<byte> data(in->size());
	in->read(data.data(), (uint32)data.size());
	delete in;

	struct Case {
		const char *what;
		std::function<void(std::vector<byte> &)> spoil;
		const char *message;
		bool read;  // the whole save was read (and so the intro part ends)
	};
	// A save begins with little-endian 32-bit words: its size at byte 0, the revision at 4 and the
	// game version at 8. The first three cases change one word and leave the length alone. The
	// last drops 10 bytes but keeps the old size, so the read runs out of data.
	const Case cases[] = {
		{ "revision 7", [](std::vector<byte> &d) { WRITE_LE_UINT32(d.data() + 4, 7); }, "Unknown save file revision (7)", true },
		{ "revision 4", [](std::vector<byte> &d) { WRITE_LE_UINT32(d.data() + 4, 4); }, "This savegame version is unsupported.", true },
		{ "another floppy", [](std::vector<byte> &d) { WRITE_LE_UINT32(d.data() + 8, 288); }, "created by", true },
		{ "a size that does not match the compacts", [](std::vector<byte> &d) {
			// The size field is raised along with the data, so it still agrees with the file. The
			// two extra bytes are then noticed when the compacts' own total is compared with it.
			d.push_back(0);
			d.push_back(0);
			WRITE_LE_UINT32(d.data(), (uint32)d.size());
		}, "Restore failed!", true },
		{ "cut short", [](std::vector<byte> &d) { d.resize(d.size() - 10); }, "Can't read from file", false },
	};
	for (const Case &c : cases) {
		// Each case spoils its own copy, so that damage does not add up from one case to the next.
		std::vector<byte> bad = data;
		c.spoil(bad);
		Common::OutSaveFile *out = _saveManager.openForSaving("SKY-QN.002");
		out->write(bad.data(), (uint32)bad.size());
		out->finalize();
		delete out;
		// Marks set in the running game after the save was written. Finding 77 and 55 in place
		// afterwards shows that the refusal came before these values were touched.
		Sky::Logic::_scriptVariables[500] = 77;
		_compacts->compactAt(0)->x = 55;
		Sky::SkyEngine::_state.introDone = false;
		Sky::SkyEngine::_state.flags = 0;
		_control->_selectedSlot = 2;
		// The key is queued beforehand because the dialog opens and waits inside the restore call.
		answerDialog();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Sky::Control::RESTORE_FAILED, _control->restoreFromSlotFile(false)) << c.what;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.message)) << c.what << ": " << err;
		EXPECT_EQ(77u, Sky::Logic::_scriptVariables[500]) << c.what;
		EXPECT_EQ(55, _compacts->compactAt(0)->x) << c.what;
		// The intro ends once a save has been read to its end, even if its contents are then
		// refused. It is reset for each case because an earlier one may have set it.
		EXPECT_EQ(c.read, Sky::SkyEngine::_state.introDone) << c.what;
		EXPECT_FALSE(Sky::SkyEngine::_state.flags & Sky::FLAG_GAME_RESTORED) << c.what;
	}
	// No key is queued this time: a slot without a file has to fail without a dialog to close.
	_control->_selectedSlot = 9;
	EXPECT_EQ(Sky::Control::RESTORE_FAILED, _control->restoreFromSlotFile(false)) << "no such slot";
}

// A save whose size field matches its file but that holds fewer or more
// bytes than the game's compacts take is refused with what the compacts
// consume against what the save holds.
TEST_F(SkySaveTest, ASaveThatDoesNotFitTheCompactsNamesBothSizes) {
	_control->_selectedSlot = 1;
	ASSERT_EQ(Sky::Control::GAME_SAVED, _control->writeSlotFile());
	Common::InSaveFile *in = _saveManager.openForLoading("SKY-QN.001");
	ASSERT_NE(nullptr, in);
	std::vector<byte> data(in->size());
	in->read(data.data(), (uint32)data.size());
	delete in;
	const uint32 whole = (uint32)data.size();
	// The size field counts its own four bytes, which is why the cases below can use plain file
	// lengths.
	ASSERT_EQ(whole, READ_LE_UINT32(data.data()));

	struct Case {
		const char *what;
		uint32 kept;  // bytes of the save, its size field included
	};
	const Case cases[] = {
		{ "the last compact cut short", whole - 10 },
		{ "the header alone", 100 },
		{ "more than any save holds", Sky::Control::kSaveBufferSize + 2 },
	};
	for (const Case &c : cases) {
		std::vector<byte> bad = data;
		// Shorter lengths cut the save and the longer one pads it with zeros.
		bad.resize(c.kept, 0);
		// The field must follow the new length. With the old size left in a shortened save, the
		// restore would stop at the read error tested above and not get as far as the compacts.
		WRITE_LE_UINT32(bad.data(), c.kept);
		Common::OutSaveFile *out = _saveManager.openForSaving("SKY-QN.002");
		out->write(bad.data(), (uint32)bad.size());
		out->finalize();
		delete out;
		Sky::Logic::_scriptVariables[500] = 77;
		_compacts->compactAt(0)->x = 55;
		Sky::SkyEngine::_state.introDone = false;
		_control->_selectedSlot = 2;
		answerDialog();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Sky::Control::RESTORE_FAILED, _control->restoreFromSlotFile(false)) << c.what;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(Sky::SkyEngine::_state.introDone) << c.what << ": the whole save was read";
		// The first number is what the compacts take and the second is what the save holds. For
		// the header alone the text names the whole size against 100, so the count does not stop
		// where the saved bytes end.
		const std::string expected = "Restore failed! Savegame data = " + std::to_string(whole) +
		                             " bytes. Expected size: " + std::to_string(c.kept);
		EXPECT_NE(std::string::npos, err.find(expected)) << c.what << ": " << err;
		EXPECT_EQ(77u, Sky::Logic::_scriptVariables[500]) << c.what;
		EXPECT_EQ(55, _compacts->compactAt(0)->x) << c.what;
	}
}

TEST_F(SkySaveTest, ARevisionFiveSaveBringsBackItsCompactRecords) {
	enum : uint16 { kArBuffer = 4, kOtherType = 5, kTail1 = 0xBF, kTail2 = 0xC2, kOldAnims = 0xBC };
	CompactFile cpt = minimalCompactFile();
	cpt.lists[0].resize(kTail2 + 1);
	cpt.lists[0][kArBuffer] = CompactSlot{ 6, std::vector<uint16>(32, 1), "route buffer" };
	cpt.lists[0][kOtherType] = CompactSlot{ 3, { 9, 9, 9 }, "anim" };
	cpt.lists[0][6] = CompactSlot{ 3, { 8, 8 }, "last but one" };
	cpt.lists[0][7] = CompactSlot{ 3, { 8, 8 }, "last" };
	// Entry 2 of this table is 0x4444. The saved animation of type 4 and value 2 has to turn into
	// that word, at byte 46 of the restored record.
	cpt.lists[0][kOldAnims] = CompactSlot{ 4, { 0, 0, 0x4444 }, "old animations" };
	cpt.lists[0][kTail1] = CompactSlot{ 4, std::vector<uint16>(3, 1), "tail 1" };
	cpt.lists[0][kTail2] = CompactSlot{ 4, std::vector<uint16>(13, 1), "tail 2" };
	for (uint16 id = 23; id <= 33; id++)
		cpt.lists[0][id] = CompactSlot{ 1, objectRecord({ { 2, 0x4A } }), "text line" };
	// The last two ids of the list have no record of their own.
	cpt.saveIds = { 0, kArBuffer, kOtherType, 6, 7 };
	open(5099, &cpt);

	// Foster's record: extended fields, mega set 0 and an animation of
	// the old animation table (type 4, entry 2) at position 7.
	// The mask, then the animation's type, value and position.
	std::vector<uint16> records = { 0x01 | 0x02 | 0x20, 4, 2, 7 };
	// Foster's words come in three runs, 26 from 1000, 23 from 2000 and 4 from 3000, so that a
	// wrong value tells which run and which index it came from.
	for (uint16 i = 0; i < 26; i++)
		records.push_back((uint16)(1000 + i));
	for (uint16 i = 0; i < 23; i++)
		records.push_back(i == 22 ? 144 : (uint16)(2000 + i));  // the last is the mega set
	for (uint16 i = 0; i < 4; i++)
		records.push_back((uint16)(3000 + i));
	for (uint16 i = 0; i < 32; i++)
		records.push_back((uint16)(4000 + i));
	// These 3 words and the 13 after them belong to the two tail compacts. Those are restored
	// although their ids are not in saveIds.
	for (uint16 i = 0; i < 3; i++)
		records.push_back((uint16)(5000 + i));
	for (uint16 i = 0; i < 13; i++)
		records.push_back((uint16)(6000 + i));
	SaveData save;
	save.revision = 5;
	save.variables = { { 500, 4321 } };
	save.compacts = { records };
	const Bytes data = saveDataBytes(save);
	std::unique_ptr<Common::OutSaveFile> out(_saveManager.openForSaving("SKY-QN.003"));
	out->write(data.data(), (uint32)data.size());
	out->finalize();
	out.reset();

	Sky::Compact *foster = _compacts->compactAt(0);
	// Three fields with no word in the record. getToTable has to keep its 77 (byte 10), while the
	// turn list's 5 and 6 have to become 0 (bytes 96 and 98).
	foster->getToTable = 77;
	foster->turnListId = 5;
	foster->turnListPos = 6;
	_control->_selectedSlot = 3;
	ASSERT_EQ(Sky::Control::GAME_RESTORED, _control->restoreFromSlotFile(false));
	EXPECT_EQ(4321u, Sky::Logic::_scriptVariables[500]);
	const uint16 *words = (const uint16 *)foster;
	// Byte offsets of the record's fields, then the values saved for them.
	struct Field {
		uint16 offset, value;
	};
	// Saved words are not simply copied in a row. Word 1004 lands at byte 8, byte 10 is passed
	// over, and 1005 follows at byte 12. In the same way bytes 46 and 48 take the animation,
	// between 1021 at byte 44 and 1022 at byte 50.
	const Field fields[] = {
		{ 0, 1000 }, { 8, 1004 }, { 10, 77 }, { 12, 1005 }, { 26, 1012 }, { 44, 1021 }, { 50, 1022 }, { 52, 1023 },
		{ 56, 1025 }, { 58, 2000 }, { 70, 2006 }, { 84, 2013 }, { 94, 2018 }, { 100, 2019 }, { 104, 2021 },
		{ 108, 144 }, { 110, 3000 }, { 116, 3003 }, { 46, 0x4444 }, { 48, 7 }, { 96, 0 }, { 98, 0 },
	};
	for (const Field &f : fields)
		EXPECT_EQ(f.value, words[f.offset / 2]) << "byte " << f.offset;
	const uint16 *route = (const uint16 *)_compacts->compactAt(kArBuffer);
	EXPECT_EQ(4000, route[0]);
	EXPECT_EQ(4031, route[31]);
	EXPECT_EQ(9, ((const uint16 *)_compacts->compactAt(kOtherType))[0]) << "other types have no record";
	// The last words of both tails also prove the alignment: had an earlier compact taken a word
	// too many or too few, 5002 and 6012 would be shifted.
	EXPECT_EQ(5002, ((const uint16 *)_compacts->compactAt(kTail1))[2]);
	EXPECT_EQ(6012, ((const uint16 *)_compacts->compactAt(kTail2))[12]);
	for (uint16 id = 23; id <= 33; id++)
		EXPECT_EQ(0, _compacts->compactAt(id)->status) << "text line " << id << " is free after a restore";
	_disk->flushCaches();
}

// The control whose dialogs are kept instead of shown.
class MessageKeepingControl : public Sky::Control {
public:
	using Sky::Control::Control;
	std::vector<std::string> messages;

protected:
	// Nothing is opened here, so tests with this control queue no key to close a dialog.
	void message(const Common::String &text) override { messages.push_back(text.c_str()); }
};

// A revision 5 record that does not fit its compact is refused with the
// whole text of the check that failed: an assertion names its source file
// and line, the size check the compact and its size.
TEST_F(SkySaveTest, ARevisionFiveRecordThatDoesNotFitItsCompactIsRefusedWithItsWholeText) {
	enum : uint16 { kMisfit = 4 };
	struct Case {
		const char *what;
		CompactSlot slot;
		std::vector<uint16> record;
		const char *message;  // a pattern
	};
	// The first record brings 32 words for a compact that has 16. In the second each word is 1, so
	// the mask asks for extended fields. These run up to byte 108, which is word 54, but the
	// compact ends after word 39.
	const Case cases[] = {
		{ "a route buffer of 16 words", CompactSlot{ 6, std::vector<uint16>(16, 1), "short buffer" },
		  std::vector<uint16>(32, 5), "Assertion failed numElems == 32 \\(.*engines/sky/control\\.cpp, [0-9]+\\)" },
		{ "extended fields in a compact of 40 words", CompactSlot{ 1, std::vector<uint16>(40, 0), "small" },
		  std::vector<uint16>(60, 0x01), "Cpt small: Savedata doesn't match cpt size \\(40\\)!\n" },
	};
	for (const Case &c : cases) {
		CompactFile cpt = minimalCompactFile();
		cpt.lists[0].resize(8);
		cpt.lists[0][kMisfit] = c.slot;
		cpt.lists[0][6] = CompactSlot{ 3, { 8, 8 }, "last but one" };
		cpt.lists[0][7] = CompactSlot{ 3, { 8, 8 }, "last" };
		// The misfit comes first, so its record is the first one read. Ids 6 and 7 fill the last
		// two places, which have no record.
		cpt.saveIds = { kMisfit, 6, 7 };
		open(5099, &cpt);
		SaveData save;
		save.revision = 5;
		save.compacts = { c.record };
		const Bytes data = saveDataBytes(save);
		std::unique_ptr<Common::OutSaveFile> out(_saveManager.openForSaving("SKY-QN.004"));
		out->write(data.data(), (uint32)data.size());
		out->finalize();
		out.reset();
		MessageKeepingControl control(&_saveManager, nullptr, _disk.get(), nullptr, nullptr, nullptr, _logic.get(),
		                              nullptr, _compacts.get(), &_system);
		control._selectedSlot = 4;
		EXPECT_EQ(Sky::Control::RESTORE_FAILED, control.restoreFromSlotFile(false)) << c.what;
		ASSERT_EQ(1u, control.messages.size()) << c.what;
		// regex_match has to cover the message from end to end, so text missing or added around
		// the pattern fails too. The pattern leaves the directory and the line number open.
		EXPECT_TRUE(std::regex_match(control.messages[0], std::regex(c.message))) << c.what << ": " << control.messages[0];
	}
}

TEST_F(SkySaveTest, NamesAndFileNames) {
	std::vector<char> names(Sky::Control::kSlots * Sky::Control::kNameLength);
	_control->readSlotNames(names.data());
	// Each entry starts with a prefix of five characters, the number padded to three places and
	// then a colon and a space. The name itself therefore begins at offset 5.
	EXPECT_STREQ("  1: ", names.data());
	EXPECT_STREQ("999: ", names.data() + 998 * Sky::Control::kNameLength);
	strcpy(names.data() + 5, "MY_GAME");
	strcpy(names.data() + Sky::Control::kNameLength + 5, "SECOND");
	_control->writeSlotNames(names.data());
	std::vector<char> back(names.size());
	_control->readSlotNames(back.data());
	EXPECT_STREQ("  1: MYGAME", back.data()) << "the underscore is left out";
	EXPECT_STREQ("  2: SECOND", back.data() + Sky::Control::kNameLength);
	EXPECT_STREQ("  3: ", back.data() + 2 * Sky::Control::kNameLength);

	EXPECT_EQ("SKY-QN.000", std::string(Sky::Control::slotFileName(0).c_str()));
	EXPECT_EQ("SKY-QN-CD.ASD", std::string(Sky::Control::autosaveName().c_str()));
	Sky::SkyEngine::_state.dataVersion = 331;
	// The CD version above gives a fixed autosave name, while this one puts its number into the
	// name. The version is set back before the autosave is written.
	EXPECT_EQ("SKY-QN331.ASD", std::string(Sky::Control::autosaveName().c_str()));
	Sky::SkyEngine::_state.dataVersion = 368;

	EXPECT_FALSE(_control->hasAutosave());
	_control->writeAutosave();
	EXPECT_TRUE(_control->hasAutosave());
	// Slot 0 means the autosave here: this test has written no numbered slot that could be
	// restored instead.
	EXPECT_EQ(Sky::Control::GAME_RESTORED, _control->restoreSlotDirect(0));
	_disk->flushCaches();

	Sky::Logic::_scriptVariables[Sky::SCREEN] = 83;
	EXPECT_FALSE(_control->canSaveNow());
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 85;
	EXPECT_TRUE(_control->canSaveNow());
	// The screen is still 85, where saving was just allowed, so the refusal comes from the flag
	// alone.
	Sky::SkyEngine::_state.flags |= Sky::FLAG_CHOOSING;
	EXPECT_FALSE(_control->canSaveNow());
	Sky::SkyEngine::_state.flags = 0;
}

// A list with overlong names (cut when read) still holds the last slot's
// name within its first 80,000 bytes.
TEST_F(SkySaveTest, TheNameListIsReadUpToItsEightyThousandthByte) {
	std::vector<byte> list;
	// The first name takes 160 bytes with its zero and the other 997 take 80 each: 160 + 79,760 =
	// 79,920. The last name starts there and ends at 79,925, just inside the limit.
	for (int k = 0; k < 998; k++) {
		list.insert(list.end(), k == 0 ? 159 : 79, 'A');
		list.push_back(0);
	}
	ASSERT_EQ(79920u, list.size());
	for (char c : std::string("LAST"))
		list.push_back((byte)c);
	list.push_back(0);
	Common::OutSaveFile *out = _saveManager.openForSaving("SKY-QN.SAV");
	out->write(list.data(), (uint32)list.size());
	out->finalize();
	delete out;
	std::vector<char> names(Sky::Control::kSlots * Sky::Control::kNameLength);
	_control->readSlotNames(names.data());
	// A cut name must still be skipped up to its zero byte. If reading went on from the point of
	// the cut, the rest would count as another name and LAST would miss entry 998.
	EXPECT_STREQ("999: LAST", names.data() + 998 * Sky::Control::kNameLength);
}

} // End of anonymous namespace
