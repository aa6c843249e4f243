#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/journal.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "test/engines/queen/fixture.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace QueenFixture;
using Queen::Journal;

namespace {

// The journal's bank: 20 PC frames of 2x2 pixels, frame n in colour n.
std::vector<byte> journalBank() {
	ByteWriter w;
	w.le16(20);
	for (int f = 1; f <= 20; ++f)
		w.le16(2).le16(2).le16(1).le16(1).u8(f).u8(f).u8(f).u8(f);
	return w.bytes();
}


// A journal whose saved games live in the test.
class RecordingJournal : public Journal {
public:
	RecordingJournal(Queen::QueenEngine *vm, OSystem *system) : Journal(vm, system) {}

	std::vector<std::string> saves = std::vector<std::string>(SAVE_SLOT_COUNT);
	std::vector<int> loaded;
	std::vector<std::pair<int, std::string>> saved;
	int roomsShown = 0;
	std::vector<std::string> rowsAtSave;
	Queen::Display *_display = nullptr;

protected:
	void listSaves(Common::String *descriptions, int count) override {
		for (int i = 0; i < count; ++i)
			descriptions[i] = saves[i].c_str();
	}
	void loadGame(int slot) override { loaded.push_back(slot); }
	void saveGame(int slot, const char *description) override {
		saved.push_back({ slot, description });
		// What the page showed at that moment: number and description rows.
		rowsAtSave.clear();
		for (int i = 0; i < 10; ++i)
			rowsAtSave.push_back(std::string(_display->textAt(10 + 13 * i).c_str()) + "|" + _display->textAt(9 + 13 * i).c_str());
		// The question's buttons: each text split over the rows 5 above and
		// below the button's text row (20, 68, 116), with its x.
		panelAtSave.clear();
		for (int row : { 15, 25, 63, 73, 111, 121 })
			panelAtSave.push_back(std::to_string(_display->textXAt(row)) + ":" + _display->textAt(row).c_str());
	}

public:
	std::vector<std::string> panelAtSave;

protected:
	void displayRoomAfterClose() override { ++roomsShown; }
};

// Screen points inside the journal's zones.
struct Point {
	int x, y;
};
const Point kReview = { 50, 20 };
const Point kMakeEntry = { 50, 70 };  // also "yes" in a question
const Point kClose = { 50, 120 };     // also "no" in a question
const Point kGiveUp = { 50, 160 };
const Point kInfoBox = { 280, 160 };
const Point kSfxSwitch = { 200, 160 };
const Point kSpeechSwitch = { 140, 160 };
const Point kSubtitleSwitch = { 120, 170 };
const Point kMusicSwitch = { 120, 185 };
Point slotPoint(int slot) { return { 200, 10 + 13 * slot }; }
Point pagePoint(int page) { return { 310, 8 + 15 * page }; }

class QueenJournalTest : public QueenTestBase {
protected:
	void SetUp() override {
		QueenTestBase::SetUp();
		_system.setEventManager(nullptr);
		std::vector<Entry> entries = defaultEntries(_version);
		entries.push_back({ "JOURNAL.PCX", pcxPicture(320, 200) });
		entries.push_back({ "JOURNAL.BBK", journalBank() });
		_game.writeRebuilt(_version, entries);
		_engine.reset(startEngineOnWrittenGame());
		_engine->input()->fastMode(true);
		_journal.reset(new RecordingJournal(_engine.get(), &_system));
		_journal->_display = _engine->display();
		_events.queue.clear();
		_system.setEventManager(&_events);
	}
	void TearDown() override {
		_system.setEventManager(nullptr);
		QueenTestBase::TearDown();
	}

	void click(Point p) { _events.queue.push_back(TestSystem::mouseEvent(Common::kEventLeftButtonDown, p.x, p.y)); }
	void key(uint16 ascii) { _events.queue.push_back(TestSystem::keyDown(ascii, ascii)); }
	void type(const std::string &s) {
		for (char c : s)
			key((uint8)c);
	}
	void wheel(int step) {
		_events.queue.push_back(TestSystem::mouseEvent(step < 0 ? Common::kEventWheelUp : Common::kEventWheelDown, 10, 10));
	}
	// Runs the journal over the events queued so far; two Escapes at the
	// end close it from a question or the normal panel.
	void run() {
		key(27);
		key(27);
		_journal->open();
	}
	std::string textAt(int y) { return _engine->display()->textAt(y).c_str(); }
	// Saves from the make-entry question, which stays on the panel until
	// the save is made.
	void saveThroughTheQuestion() {
		click(kMakeEntry);
		type("Game");
		key(13);
		run();
	}

	std::unique_ptr<Queen::QueenEngine> _engine;
	std::unique_ptr<RecordingJournal> _journal;
	ScriptedEvents _events;
	const char *_version = "PEM10";
};

class QueenHebrewJournalTest : public QueenJournalTest {
protected:
	void SetUp() override {
		_version = "CHM10";
		QueenJournalTest::SetUp();
	}
};

// The rows of the make-entry question's panel at the moment of saving.
std::vector<std::string> questionPanel(const std::vector<std::string> &halves) {
	std::vector<std::string> rows;
	for (const std::string &h : halves) {
		const size_t colon = h.find(':');
		rows.push_back(h.substr(colon + 1));
	}
	return rows;
}

TEST_F(QueenJournalTest, EscapeClosesAndTheRoomComesBack) {
	Queen::Bob *joe = _engine->graphics()->bob(0);
	joe->x = 123;
	joe->y = 45;
	_engine->logic()->joeFacing(2);
	_journal->saves[0] = "First save";
	_journal->saves[11] = "On page two";
	Common::ConfigManager::instance().set("talkspeed", 0);
	run();
	EXPECT_EQ(1, _journal->roomsShown);
	EXPECT_EQ(123, _engine->logic()->joeX());
	EXPECT_EQ(45, _engine->logic()->joeY());
	EXPECT_EQ(2, _engine->logic()->joeCutFacing());
	EXPECT_FALSE(_engine->display()->fullscreen());
	EXPECT_TRUE(_journal->saved.empty());
	EXPECT_TRUE(_journal->loaded.empty());
	// The settings were written back.
	EXPECT_NE(0, Common::ConfigManager::instance().getInt("talkspeed"));
	// The texts are cleared when the journal closes.
	EXPECT_EQ("", textAt(9));
}

TEST_F(QueenJournalTest, MakeEntrySavesTheTypedDescription) {
	_journal->saves[12] = "Old";
	click(pagePoint(1));
	click(slotPoint(2));
	click(kMakeEntry);
	type("\bXy");
	key(8);
	type("z");
	key(13);
	run();
	ASSERT_EQ(1u, _journal->saved.size());
	EXPECT_EQ(12, _journal->saved[0].first);
	EXPECT_EQ("OlXz", _journal->saved[0].second);
	EXPECT_FALSE(_journal->textFieldEnabled());
	EXPECT_FALSE(_system.getFeatureState(OSystem::kFeatureVirtualKeyboard));
	EXPECT_EQ(1, _journal->roomsShown);
	// The page on screen was page two, numbered from 11, with the typed
	// text over the slot's old description.
	ASSERT_EQ(10u, _journal->rowsAtSave.size());
	EXPECT_EQ("11|", _journal->rowsAtSave[0]);
	EXPECT_EQ("13|OlXz", _journal->rowsAtSave[2]);
	EXPECT_EQ("20|", _journal->rowsAtSave[9]);
}

TEST_F(QueenJournalTest, PanelTextsAreSplitAtTheirBlank) {
	saveThroughTheQuestion();
	ASSERT_EQ(6u, _journal->panelAtSave.size());
	// Joe's responses 32 (make entry), 34 (yes) and 35 (no).
	EXPECT_EQ((std::vector<std::string>{ "Response", "32", "Response", "34", "Response", "35" }),
	          questionPanel(_journal->panelAtSave));
	// Each half is centred in the panel's 128-pixel column.
	const Queen::Display *d = _engine->display();
	EXPECT_EQ(std::to_string((128 - d->textWidth("Response")) / 2) + ":Response", _journal->panelAtSave[0]);
	EXPECT_EQ(std::to_string((128 - d->textWidth("32")) / 2) + ":32", _journal->panelAtSave[1]);
}

TEST_F(QueenHebrewJournalTest, HebrewPanelTextsPutTheSecondHalfFirst) {
	saveThroughTheQuestion();
	ASSERT_EQ(6u, _journal->panelAtSave.size());
	EXPECT_EQ((std::vector<std::string>{ "32", "Response", "34", "Response", "35", "Response" }),
	          questionPanel(_journal->panelAtSave));
}

TEST_F(QueenJournalTest, YesAnswersTheQuestion) {
	_journal->saves[5] = "Before the castle";
	struct Case {
		const char *name;
		std::vector<Point> clicks;
		std::string typed;
		int loaded;  // -1 none
		int savedSlot;  // -1 none
		bool quit;
		int roomsShown;
	};
	const Case cases[] = {
		{ "review entry on a used slot", { slotPoint(5), kReview, kMakeEntry }, "", 5, -1, false, 0 },
		{ "review entry on an empty slot", { slotPoint(6), kReview, kMakeEntry }, "", -1, -1, false, 1 },
		{ "make entry with a text", { slotPoint(3), kMakeEntry }, "Mine", -1, 3, false, 1 },
		{ "make entry without a text", { slotPoint(3), kMakeEntry, kMakeEntry }, "", -1, -1, false, 1 },
		{ "no to review entry", { slotPoint(5), kReview, kClose }, "", -1, -1, false, 1 },
		{ "give up", { kGiveUp, kMakeEntry }, "", -1, -1, true, 1 },
		{ "no to give up", { kGiveUp, kClose }, "", -1, -1, false, 1 },
		{ "close", { kClose }, "", -1, -1, false, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SetUp();
		_journal->saves[5] = "Before the castle";
		for (size_t i = 0; i < c.clicks.size(); ++i) {
			click(c.clicks[i]);
			if (i == 1 && !c.typed.empty())
				type(c.typed);
		}
		if (!c.typed.empty())
			click(kMakeEntry);
		run();
		if (c.loaded < 0)
			EXPECT_TRUE(_journal->loaded.empty());
		else
			EXPECT_EQ(std::vector<int>{ c.loaded }, _journal->loaded);
		if (c.savedSlot < 0) {
			EXPECT_TRUE(_journal->saved.empty());
		} else {
			ASSERT_EQ(1u, _journal->saved.size());
			EXPECT_EQ(c.savedSlot, _journal->saved[0].first);
			EXPECT_EQ(c.typed, _journal->saved[0].second);
		}
		EXPECT_EQ(c.quit, _engine->quitRequested());
		EXPECT_EQ(c.roomsShown, _journal->roomsShown);
		TearDown();
	}
}

TEST_F(QueenJournalTest, SlidersAndSwitches) {
	Queen::Sound *sound = _engine->sound();
	sound->sfxToggle(true);
	sound->speechToggle(true);
	sound->musicToggle(true);
	_engine->subtitles(false);
	click({ 265, 172 });  // talk speed at the slider's right end
	click({ 201, 185 });  // music volume
	click(kSfxSwitch);
	click(kMusicSwitch);
	click(kSubtitleSwitch);
	run();
	EXPECT_EQ((265 - 136) * 100 / 130, _engine->talkSpeed());
	EXPECT_EQ((201 - 136) * 256 / 130, sound->getVolume());
	EXPECT_FALSE(sound->sfxOn());
	EXPECT_FALSE(sound->musicOn());
	EXPECT_TRUE(_engine->subtitles());
	EXPECT_TRUE(Common::ConfigManager::instance().getBool("sfx_mute"));
	EXPECT_TRUE(Common::ConfigManager::instance().getBool("music_mute"));

	// The slider's left end gives speed 0, which the engine raises to its
	// lowest; speech off forces subtitles on.
	SetUp();
	_engine->sound()->speechToggle(true);
	_engine->subtitles(true);
	click({ 136, 172 });
	click(kSpeechSwitch);
	click(kSubtitleSwitch);
	run();
	EXPECT_EQ((int)Queen::QueenEngine::MIN_TEXT_SPEED, _engine->talkSpeed());
	EXPECT_FALSE(_engine->sound()->speechOn());
	EXPECT_TRUE(_engine->subtitles());
}

TEST_F(QueenJournalTest, WheelMovesThroughTheSlots) {
	struct Case {
		std::vector<Point> clicks;
		std::vector<int> steps;
		int page, slot;
	};
	const Case cases[] = {
		{ { slotPoint(9) }, { 1 }, 1, 0 },
		{ {}, { -1 }, 0, 0 },
		{ { pagePoint(9), slotPoint(9) }, { 1 }, 9, 9 },
		{ { pagePoint(3), slotPoint(0) }, { -1, -1 }, 2, 8 },
	};
	for (const Case &c : cases) {
		SetUp();
		for (const Point &p : c.clicks)
			click(p);
		for (int step : c.steps)
			wheel(step);
		run();
		EXPECT_EQ(c.page, _journal->currentPage());
		EXPECT_EQ(c.slot, _journal->currentSlot());
		TearDown();
	}
}

TEST_F(QueenJournalTest, TextFieldLimits) {
	Queen::Display *d = _engine->display();
	struct Case {
		char c;
		size_t expected;
	};
	// The narrowest letter stops at 31 characters, a wide one once the text
	// before the next letter is 146 pixels wide.
	char narrow = '!';
	for (int c = 33; c < 127; ++c)
		if (d->charWidth(c) > 0 && d->charWidth(c) < d->charWidth(narrow))
			narrow = (char)c;
	ASSERT_LT(30 * d->charWidth(narrow), 146);
	size_t wide = 0;
	for (std::string t; d->textWidth(t.c_str()) < 146 && t.size() < 31; t += 'W')
		++wide;
	ASSERT_LT(wide, 31u);
	const Case cases[] = { { narrow, 31 }, { 'W', wide } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.c);
		SetUp();
		click(kMakeEntry);
		type(std::string(40, c.c));
		click(kMakeEntry);
		run();
		ASSERT_EQ(1u, _journal->saved.size());
		EXPECT_EQ(std::string(c.expected, c.c), _journal->saved[0].second);
		TearDown();
	}
}

TEST_F(QueenJournalTest, TheTypingCursorIsASixPixelLineUnderTheText) {
	click(kMakeEntry);
	type("Go");
	key(13);
	run();
	ASSERT_EQ(1u, _journal->saved.size());
	// Nothing is drawn after the save, so the screen still holds the cursor
	// of the last key: in ink 1, one row under the first slot's text.
	Queen::Display *d = _engine->display();
	const uint8 ink = d->getInkColor(Queen::INK_JOURNAL);
	const int x0 = 136 + d->textWidth("Go");
	const uint8 *row = d->screenBuffer() + (9 + 8) * 320;
	int length = 0;
	while (x0 + length < 320 && row[x0 + length] == ink)
		++length;
	EXPECT_EQ(6, length);
}

TEST_F(QueenJournalTest, EscapeDuringMakeEntryDiscardsTheText) {
	click(kMakeEntry);
	type("Lost");
	key(27);
	// Back at the normal panel: a second make entry starts from the slot's
	// (empty) description.
	click(kMakeEntry);
	type("Kept");
	click(kMakeEntry);
	run();
	ASSERT_EQ(1u, _journal->saved.size());
	EXPECT_EQ("Kept", _journal->saved[0].second);
	EXPECT_FALSE(_system.getFeatureState(OSystem::kFeatureVirtualKeyboard));
}

TEST_F(QueenJournalTest, InformationBoxShowsTheVersion) {
	click(kInfoBox);
	click(kMakeEntry);  // any click closes the box, without acting on it
	run();
	EXPECT_TRUE(_journal->saved.empty());
	EXPECT_EQ(1, _journal->roomsShown);
	EXPECT_FALSE(_system.getFeatureState(OSystem::kFeatureVirtualKeyboard));
}

TEST_F(QueenJournalTest, EngineSavesAreListedByDefault) {
	// Without saved games every slot is empty: a review entry does nothing.
	Journal journal(_engine.get(), &_system);
	click(kReview);
	click(kMakeEntry);
	key(27);
	key(27);
	journal.open();
	EXPECT_FALSE(_engine->quitRequested());
}

TEST_F(QueenJournalTest, QuitEventEndsTheJournal) {
	// The information box ignores Escape; only the quit event ends it.
	click(kInfoBox);
	key(27);
	_events.queue.push_back(TestSystem::simpleEvent(Common::kEventQuit));
	const int quits = _system.quitCount();
	_journal->open();
	EXPECT_EQ(quits + 1, _system.quitCount());
	EXPECT_TRUE(_engine->quitRequested());
}

} // namespace
