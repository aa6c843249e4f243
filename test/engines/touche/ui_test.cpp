// Inventories, the talk queue and the conversation choices, driven as the
// scripts and the main loop drive them, on the fixture game.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/savefile.h"
#include "engines/touche/graphics.h"
#include "engines/touche/midi.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ToucheFixture;

namespace {

// Puts the engine into a chosen state by writing its fields, calls one engine method or a short
// run of them, and compares the fields left behind. GoogleTest builds a new fixture object for
// each test, so the rig and its engine are not carried from one test to the next. Tests that need
// texts or conversation entries load a program first and only then fill the queue or the choices.
// Within a test, the table-driven loops set again the fields a case depends on, except where a
// case deliberately continues from the one before, as in the save list paging.
class ToucheUiTest : public ::testing::Test {
protected:
	// The length is not checked against the capacity, which lets a test look past the last entry:
	// items(2, 7) returns the six entries of inventory 2 and the -1 end mark behind them.
	std::vector<int16> items(int inventory, int n) {
		const Touche::InventoryState &inv = e->_inventories[inventory];
		return std::vector<int16>(inv.items, inv.items + n);
	}
	// Entries beyond the given list become 0, so nothing from an earlier case remains. The loop
	// stops at the capacity: a longer list is cut off and the end mark is not overwritten.
	void setItems(int inventory, const std::vector<int16> &list) {
		Touche::InventoryState &inv = e->_inventories[inventory];
		for (int i = 0; i < inv.capacity; ++i)
			inv.items[i] = i < (int)list.size() ? list[i] : 0;
	}

	// Must stay declared before e: members are initialised in declaration order, and e takes its
	// pointer from this rig.
	Rig rig{ &toucheTestSystem() };
	// Borrowed from the rig, which owns the engine; it must not be deleted here.
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST_F(ToucheUiTest, ItemsGoInAtTheFrontAndListsStayPacked) {
	struct Case {
		const char *what;
		int inventory;
		std::vector<int16> before;
		bool add;
		int16 item;
		std::vector<int16> after;  // the first entries
	} cases[] = {
		{ "added to the front", 0, { 4, 5 }, true, 9, { 9, 4, 5, 0 } },
		{ "item 0 only packs", 0, { 4, 0, 5 }, true, 0, { 4, 5, 0, 0 } },
		{ "removed, the rest close up", 1, { 4, 5, 6 }, false, 5, { 4, 6, 0, 0 } },
		{ "only the first of two removed", 1, { 5, 4, 5 }, false, 5, { 4, 5, 0, 0 } },
		{ "inventory 2 is not packed", 2, { 4, 5, 6 }, false, 5, { 4, 0, 6, 0 } },
	};
	for (const Case &c : cases) {
		setItems(c.inventory, c.before);
		if (c.add)
			e->addItemToInventory(c.inventory, c.item);
		else
			e->removeItemFromInventory(c.inventory, c.item);
		// The length compared comes from the expected list, so its trailing zeros also prove that
		// no stale copy of a moved item is left behind.
		EXPECT_EQ(c.after, items(c.inventory, (int)c.after.size())) << c.what;
	}
	// An added item is marked as carried in its inventory; a removed one
	// keeps its mark.
	e->_itemStateTable[9] = 0x20;
	// The mark replaces the old state as a whole: 0x20 becomes 0x11, where merging the bits would
	// have given 0x31.
	e->addItemToInventory(1, 9);
	EXPECT_EQ(0x11, e->_itemStateTable[9]);
	e->removeItemFromInventory(1, 9);
	EXPECT_EQ(0x11, e->_itemStateTable[9]);
	// The end marks stay where they are.
	EXPECT_EQ(-1, e->_inventoryList0[100]);
	EXPECT_EQ(-1, e->_inventoryList1[100]);
	EXPECT_EQ(-1, e->_inventoryList2[6]);
}

TEST_F(ToucheUiTest, AFullInventoryWarnsAndTakesTheItemOnlyWhereAnEntryIsFree) {
	// Inventory 2 holds six: with the last entry taken the front is not
	// opened, and the item goes to the first free entry.
	setItems(2, { 4, 0, 6, 7, 8, 9 });
	// Full is judged by the last entry, here 9, so the warning comes although entry 1 is free. It
	// does not mean that the item was lost: item 3 still lands in entry 1.
	expectWarning([&] { e->addItemToInventory(2, 3); }, "Inventory 2 Full");
	EXPECT_EQ(std::vector<int16>({ 4, 3, 6, 7, 8, 9, -1 }), items(2, 7));
	setItems(2, { 4, 5, 6, 7, 8, 9 });
	// With no free entry the item is dropped, and the -1 behind the list must survive the search
	// for one.
	expectWarning([&] { e->addItemToInventory(2, 3); }, "Inventory 2 Full");
	EXPECT_EQ(std::vector<int16>({ 4, 5, 6, 7, 8, 9, -1 }), items(2, 7));
}

// Adding item 1 does not touch the item list. It adds the amount in the money flag to the hand, 3
// + 20 = 23, and returning the hand credits the purse, 10 + 23 = 33.
TEST_F(ToucheUiTest, MoneyIsItemOneAndGoesBackToTheCurrentKeyCharacter) {
	e->_moneyInHand = 3;
	e->_flagsTable[Touche::kFlagMoneyHandedOver] = 20;
	setItems(0, { 4 });
	e->addItemToInventory(0, 1);
	EXPECT_EQ(23, e->_moneyInHand);
	EXPECT_EQ(std::vector<int16>({ 4, 0 }), items(0, 2));
	e->_currentKeyCharNum = 0;
	e->_keyCharsTable[0].money = 10;
	e->returnMoneyInHand();
	EXPECT_EQ(33, e->_keyCharsTable[0].money);
	EXPECT_EQ(0, e->_moneyInHand);
	e->_moneyInHand = 8;
	// Removing item 1 empties the hand without paying it back: the 8 are gone and the purse stays
	// at 33.
	e->removeItemFromInventory(0, 1);
	EXPECT_EQ(0, e->_moneyInHand);
	EXPECT_EQ(33, e->_keyCharsTable[0].money);
}

TEST_F(ToucheUiTest, TheTalkQueueSkipsARepeatAndANewLineReleasesNobodyFromTheOldOne) {
	e->resetTalkQueue();
	// The arguments are the speaking key character, the text number and the key character whose
	// script waits for the line. The second call repeats all three, so the end of the queue stays
	// at 1.
	e->queueTalk(0, 2, 1);
	e->queueTalk(0, 2, 1);
	EXPECT_EQ(1, e->_talkListEnd);
	// The same script queues another line: the first is still spoken but
	// no longer releases it.
	e->queueTalk(0, 3, 1);
	// An assertion that stops the test, because both queue entries are read next.
	ASSERT_EQ(2, e->_talkListEnd);
	EXPECT_EQ(-1, e->_talkLines[0].scriptKeyChar);
	EXPECT_EQ(2, e->_talkLines[0].textNum);
	EXPECT_EQ(1, e->_talkLines[1].scriptKeyChar);
	// The same line from another script is a new line.
	e->queueTalk(0, 3, 2);
	EXPECT_EQ(3, e->_talkListEnd);
	e->resetTalkQueue();
}

// The fixture's program with one more text, numbered last.
int addText(Rig &rig, const std::string &text) {
	// Each call starts from a new fixture program, so a text added by an earlier call is not
	// carried over. Appending keeps the numbers of the fixture's own texts unchanged.
	Program p = fixtureProgram(90);
	p.texts.push_back(text);
	rig.loadProgram(programBytes(p));
	return (int)p.texts.size() - 1;
}

TEST_F(ToucheUiTest, ATextOnlyLineStaysItsWidthOver32PlusTwentyCyclesThenReleasesItsScript) {
	// A text 64 pixels wide, made of one character repeated.
	std::string text;
	// Takes the first character whose width divides 64 evenly and repeats it; a character 8 pixels
	// wide, for example, would be used eight times. The test thus does not depend on the width of
	// one particular letter.
	for (char c = 'A'; c <= 'z' && text.empty(); ++c)
		if (64 % Touche::getCharWidth((uint8)c) == 0)
			text.assign(64 / Touche::getCharWidth((uint8)c), c);
	ASSERT_FALSE(text.empty());
	ASSERT_EQ(64, Touche::getStringWidth(text.c_str()));
	const int num = addText(rig, text);
	e->_speechTextMode = 0;
	e->resetTalkQueue();
	Touche::KeyChar &speaker = e->_keyCharsTable[0];
	Touche::KeyChar &listener = e->_keyCharsTable[1];
	speaker.xPos = 300;
	speaker.yPos = 300;
	speaker.zPos = 0;
	// The pause is set by hand, in place of a script that waits for its line. Key character 1 is
	// the one named as waiting when the line is queued.
	listener.flags |= Touche::kScriptPaused;
	e->queueTalk(0, num, 1);
	int cycles = 0;
	// The bound of 100 ends the loop when a line never leaves the queue; the count of 22 below
	// then fails instead of the test hanging.
	while (e->_talkListHead != e->_talkListEnd && cycles < 100) {
		EXPECT_TRUE(e->updateTalkTexts(0));
		++cycles;
		// Skipped in the cycle that takes the line off the queue, since the text and the pause go
		// in that same cycle. The checks inside therefore run for cycles 1 to 21.
		if (e->_talkListHead != e->_talkListEnd) {
			EXPECT_TRUE(e->_talkTextShown) << cycles;
			EXPECT_TRUE(listener.flags & Touche::kScriptPaused) << cycles;
		}
	}
	// 64 / 32 + 20 = 22, counting the cycle that ends the line.
	EXPECT_EQ(22, cycles);
	EXPECT_FALSE(listener.flags & Touche::kScriptPaused);
	EXPECT_FALSE(e->_talkTextShown);
	EXPECT_EQ(-1, e->_talkingKeyChar);
}

TEST_F(ToucheUiTest, VoiceOnlyShowsNoTextWhileTheSpeechPlaysAndSpaceEndsTheLine) {
	const int num = addText(rig, "Spoken words");
	e->_flagsTable[Touche::kFlagSpeechGroup] = 0;
	e->_speechTextMode = 1;
	e->resetTalkQueue();
	Touche::KeyChar &listener = e->_keyCharsTable[1];
	listener.flags |= Touche::kScriptPaused;
	e->queueTalk(0, num, 1);
	for (int i = 0; i < 40; ++i) {
		// Set again before each cycle to stand for a sound that is still playing. While it is set,
		// the line must stay in the queue.
		e->_speechActive = true;
		EXPECT_TRUE(e->updateTalkTexts(0));
		EXPECT_FALSE(e->_talkTextShown) << i;
		// 0 is a real speaker, key character 0; nobody speaking would be -1.
		EXPECT_EQ(0, e->_talkingKeyChar) << i;
	}
	EXPECT_NE(e->_talkListHead, e->_talkListEnd);
	// The space bar: the speech stops and the line ends at the next cycle
	// without starting again.
	e->updateTalkTexts(2);
	// The call with 2 stops only the speech. The queue is emptied and the listener released by the
	// following call with 0, so both calls are needed.
	EXPECT_FALSE(e->_speechActive);
	EXPECT_TRUE(e->updateTalkTexts(0));
	EXPECT_EQ(e->_talkListHead, e->_talkListEnd);
	EXPECT_FALSE(listener.flags & Touche::kScriptPaused);
	e->_speechTextMode = 2;
}

TEST_F(ToucheUiTest, AConversationWithOneChoiceLeftGoesOnAndWithNoneEnds) {
	rig.loadProgram(programBytes(fixtureProgram(90)));
	// The cases below index the table up to entry 2, so a shorter table must stop the test here.
	ASSERT_EQ(3u, e->_programConversationsTable.size());
	e->_currentKeyCharNum = 0;
	e->_currentConversationIndex = 0;
	Touche::KeyChar &player = e->_keyCharsTable[0];
	struct Case {
		const char *what;
		std::vector<int> choices;
		bool exhausted;
		int resume;  // the conversation entry the player's script resumes at, or -1
	} cases[] = {
		{ "no choice", {}, true, -1 },
		{ "one choice", { 2 }, false, 2 },
		{ "two choices", { 1, 2 }, false, -1 },
	};
	for (const Case &c : cases) {
		e->clearConversationChoices();
		for (int n : c.choices)
			e->addConversationChoice(n);
		e->_choicesExhausted = false;
		// Cleared for each case, so that a nonzero value afterwards can only come from showing the
		// panel.
		player.scriptResume = 0;
		e->showChoicesPanel();
		EXPECT_EQ(c.exhausted, e->_choicesExhausted) << c.what;
		// With one choice left, the player's script is set to that entry's offset without a click.
		// With none or two it must still be 0.
		EXPECT_EQ(c.resume < 0 ? 0 : e->_programConversationsTable[c.resume].offset, player.scriptResume) << c.what;
		if (c.resume >= 0) {
			// The choice gone on with is also taken off the list, so it cannot be offered a second
			// time.
			EXPECT_FALSE(e->choiceHasText(0)) << c.what;
		}
	}
	// A choice's text is added once.
	e->clearConversationChoices();
	e->addConversationChoice(1);
	e->addConversationChoice(1);
	EXPECT_TRUE(e->choiceHasText(0));
	EXPECT_FALSE(e->choiceHasText(1));
}

TEST_F(ToucheUiTest, TheChoicesAreShownAgainWhenTheyChangeOrTheChosenLinesScriptHasEnded) {
	rig.loadProgram(programBytes(fixtureProgram(90)));
	e->_currentKeyCharNum = 0;
	e->_currentConversationIndex = 0;
	e->_pendingConversationNum = 0;
	Touche::KeyChar &player = e->_keyCharsTable[0];
	// A panel already in use is shown again after a change, whatever the script does. A clear
	// panel needs both a hidden inventory, which means a conversation is on, and a script offset
	// of 0; the value 40 stands for a script still running.
	struct Case {
		const char *what;
		bool inventoryHidden, panelClear;
		uint16 playerScript;
		bool shown;
	} cases[] = {
		{ "a clear panel once the line's script has ended", true, true, 0, true },
		{ "a clear panel while the line's script runs", true, true, 40, false },
		{ "a panel that shows choices, after a change", true, false, 40, true },
		{ "the same outside a conversation", false, false, 40, true },
		{ "a clear panel outside a conversation", false, true, 0, false },
	};
	for (const Case &c : cases) {
		e->clearConversationChoices();
		// Two choices are needed: a single one would be gone on with at once instead of being left
		// on the panel.
		e->addConversationChoice(1);
		e->addConversationChoice(2);
		e->_inventoryHidden = c.inventoryHidden;
		e->_conversationPanelClear = c.panelClear;
		player.scriptResume = c.playerScript;
		e->updateConversation();
		// Showing the panel takes the change and leaves the panel in use.
		EXPECT_EQ(!c.shown, e->_choicesChanged) << c.what;
		EXPECT_EQ(c.shown ? false : c.panelClear, e->_conversationPanelClear) << c.what;
	}
	e->_inventoryHidden = false;
	player.scriptResume = 0;
}

TEST_F(ToucheUiTest, ChoicesScrollDownOnlyWhileAFifthOneFollows) {
	// Six choices, each with a text of its own.
	Program p = fixtureProgram(90);
	for (int i = 0; i < 6; ++i)
		p.texts.push_back("Choice " + std::to_string(i));
	// The six new texts are the last ones in the program, so the first of them is six before the
	// end.
	const int firstText = (int)p.texts.size() - 6;
	// Entry 0 is the conversation itself, and the choices are the entries after it, which is why
	// they are added below as 1 to 6.
	p.conversations = { { 1, 0, 0 } };
	for (int i = 0; i < 6; ++i)
		p.conversations.push_back({ 0, 0, firstText + i });
	rig.loadProgram(programBytes(p));
	e->_currentConversationIndex = 0;
	e->clearConversationChoices();
	for (int n = 1; n <= 6; ++n)
		e->addConversationChoice(n);
	EXPECT_EQ(0, e->_choiceScrollOffset);
	// Four choices are visible from the offset on. At offset 1 the fifth is list entry 5, the last
	// one, so one more step is allowed; at offset 2 it would be entry 6, which is empty.
	e->scrollChoicesDown();
	EXPECT_EQ(1, e->_choiceScrollOffset);
	e->scrollChoicesDown();
	EXPECT_EQ(2, e->_choiceScrollOffset);
	// Four below the offset: no further.
	e->scrollChoicesDown();
	EXPECT_EQ(2, e->_choiceScrollOffset);
	e->scrollChoicesUp();
	e->scrollChoicesUp();
	// One call more than the offset needs, to show that it stops at 0 and does not become
	// negative.
	e->scrollChoicesUp();
	EXPECT_EQ(0, e->_choiceScrollOffset);
	// Removing a choice closes the gap; the last entry keeps its value.
	e->removeConversationChoice(2);
	// The argument is the choice's number, not its place in the list: 1, 2, 3, 4, 5, 6 becomes 1,
	// 3, 4, 5, 6.
	EXPECT_EQ(1, e->_choices[0].num);
	EXPECT_EQ(3, e->_choices[1].num);
	EXPECT_EQ(6, e->_choices[4].num);
	EXPECT_FALSE(e->choiceHasText(5));
}

TEST_F(ToucheUiTest, CoinsAreTakenFromThePurseOnlyWhileItHoldsThem) {
	// The mouse over a money button, as the panel handling sees it.
	auto clickAt = [&](int x, int y) {
		// The click handler gets no coordinates, so the move has to be queued and then polled
		// before the handler is called; otherwise it would act on the previous mouse position.
		rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, y));
		e->pollInputEvents(false);
		e->handleLeftClickOnInventory();
	};
	e->_currentKeyCharNum = 0;
	e->_shownInventory = 0;
	// A button takes its full amount or nothing: ten from a purse of 25 leaves 15, while a purse
	// of 9 is not emptied to give a part. Returning the hand adds it to the purse, 5 + 7 = 12.
	struct Case { const char *what; int x, y, purse, inHand, purseAfter, inHandAfter; } cases[] = {
		{ "ten of 25", 95, 389, 25, 0, 15, 10 },
		{ "ten of 9: nothing", 95, 389, 9, 0, 9, 0 },
		{ "one of 9", 130, 389, 9, 0, 8, 1 },
		{ "one of 0: nothing", 130, 389, 0, 0, 0, 0 },
		{ "the box puts the hand back", 90, 360, 5, 7, 12, 0 },
	};
	for (const Case &c : cases) {
		e->_keyCharsTable[0].money = c.purse;
		e->_moneyInHand = c.inHand;
		clickAt(c.x, c.y);
		EXPECT_EQ(c.purseAfter, e->_keyCharsTable[0].money) << c.what;
		EXPECT_EQ(c.inHandAfter, e->_moneyInHand) << c.what;
	}
	// Picking the money up: the cursor becomes money, the amount stays in
	// hand.
	e->_moneyInHand = 4;
	clickAt(170, 360);
	EXPECT_EQ(1, e->_cursorObject);
	EXPECT_EQ(4, e->_moneyInHand);
	e->setDefaultCursor(0);
	e->_moneyInHand = 0;
}

TEST_F(ToucheUiTest, AnActionMenuListsNoUseOrClickAndStaysAboveThePanel) {
	// Must be 0 before a menu can open; a nonzero count makes the call return at once, as the last
	// call of this test shows.
	e->_panelRedrawCount = 0;
	e->_rightButtonDown = false;
	// Both entries are actions that a menu leaves out, so nothing remains to list. The result -26
	// stands for no action chosen.
	const int16 onlyImplicit[8] = { -53, -49, 0, 0, 0, 0, 0, 0 };
	EXPECT_EQ(-26, e->handleActionMenu(onlyImplicit, 300, 200, 4));
	EXPECT_EQ(0, e->_panelRedrawCount) << "no menu opened";
	const int16 none[8] = {};
	EXPECT_EQ(-26, e->handleActionMenu(none, 300, 200, 4));
	// Two listed actions near the bottom: the menu ends at the panel.
	const int16 two[8] = { 5, -49, 6, 0, 0, 0, 0, 0 };
	EXPECT_EQ(-26, e->handleActionMenu(two, 620, 350, 4));
	EXPECT_EQ(352, e->_panelRect.bottom);
	// Only actions 5 and 6 count, as -49 between them is skipped: two rows of 16 plus 28 make 60,
	// so the menu spans 292 to 352.
	EXPECT_EQ(352 - (16 * 2 + 28), e->_panelRect.top);
	EXPECT_LE(e->_panelRect.right, 640);
	EXPECT_EQ(2, e->_panelRedrawCount);
	// While the last menu is still being copied, no other opens.
	EXPECT_EQ(-26, e->handleActionMenu(two, 300, 100, 4));
	// A menu asked for at y 100 would have been placed elsewhere, so the unchanged rectangle shows
	// that the call did not even lay one out.
	EXPECT_EQ(352, e->_panelRect.bottom);
	e->_panelRedrawCount = 0;
}

TEST_F(ToucheUiTest, TheSaveListPagesRoundAndKeepTheRowAndAnEmptyDescriptionSavesNothing) {
	std::unique_ptr<Touche::PanelState> menu(new Touche::PanelState());
	// Leaves all slot descriptions empty and quit false, which the first save attempt below relies
	// on.
	memset(menu.get(), 0, sizeof(Touche::PanelState));
	e->selectPanelButtons(menu.get(), Touche::kPanelSaveList);
	menu->mode = Touche::kPanelSaveList;
	e->_saveListPage = 0;
	// The row actions start at 11, so this selects row 3 of the page shown.
	e->doPanelAction(menu.get(), 11 + 3);
	EXPECT_EQ(3, e->_saveListSlot);
	// Action 21 pages back and 22 forward, wrapping over ten pages of ten slots: from page 0 back
	// to page 9 gives slot 9 * 10 + 3 = 93. The steps build on each other and must end on slot 3,
	// which is saved below.
	struct Case { int action, page, slot; } cases[] = {
		{ 21, 9, 93 }, { 22, 0, 3 }, { 22, 1, 13 }, { 21, 0, 3 },
	};
	for (const auto &c : cases) {
		e->doPanelAction(menu.get(), c.action);
		EXPECT_EQ(c.page, e->_saveListPage) << c.action;
		EXPECT_EQ(c.slot, e->_saveListSlot) << c.action;
	}
	// Slot 3 has no description: saving does nothing and the panel stays.
	e->doPanelAction(menu.get(), 23);
	EXPECT_FALSE(menu->quit);
	// A null stream shows that no file was written. Deleting a null pointer does nothing, so the
	// delete needs no check.
	Common::InSaveFile *none = rig.saveManager->openForLoading(e->makeGameStateFileName(3, false).c_str());
	EXPECT_EQ(nullptr, none);
	delete none;
	strcpy(menu->slotDescriptions[3], "kept");
	e->doPanelAction(menu.get(), 23);
	EXPECT_TRUE(menu->quit);
	// One byte more than the 32 passed as the length, and zeroed, so the title is terminated even
	// at full length.
	char title[33] = {};
	e->readGameStateTitle(3, title, 32);
	EXPECT_EQ(std::string("kept"), title);
}

TEST_F(ToucheUiTest, TheVolumeBarShowsTheMusicVolume) {
	RecordingMidiDriver driver;
	// The player uses the local driver, so it is deleted at the end of the test while the driver
	// still exists, and the engine's pointer is then cleared so that it does not refer to a
	// deleted object.
	e->_musicPlayer = new Touche::MidiPlayer(&driver);
	std::unique_ptr<Touche::PanelState> menu(new Touche::PanelState());
	memset(menu.get(), 0, sizeof(Touche::PanelState));
	e->selectPanelButtons(menu.get(), Touche::kPanelMain);
	// The fixture's texts for the two volume buttons are wider than the
	// game's and would reach over the bar.
	const int downText = menu->buttons[12].textNum, upText = menu->buttons[13].textNum;
	menu->buttons[12].textNum = menu->buttons[13].textNum = 0;
	// The lit width fits volume * 232 / 255 rounded down: 128 gives 116, and 1 gives 0 because 232
	// / 255 is below one pixel.
	struct Case { int volume, full; } cases[] = { { 255, 232 }, { 0, 0 }, { 1, 0 }, { 128, 116 } };
	for (const auto &c : cases) {
		e->_musicPlayer->setMusicVolume(c.volume);
		e->drawOptionsPanel(menu.get());
		int lit = 0, dark = 0;
		// Reads one row of the compose buffer across the bar. Lit and dark pixels are counted
		// separately, so a pixel of some other colour makes the counts fall short of 232.
		for (int x = 157; x < 157 + 232; ++x) {
			const byte p = e->_composeBuffer[262 * Touche::kScreenWidth + x];
			lit += p == 240;
			dark += p == 210;
		}
		EXPECT_EQ(c.full, lit) << c.volume;
		EXPECT_EQ(232 - c.full, dark) << c.volume;
	}
	menu->buttons[12].textNum = downText;
	menu->buttons[13].textNum = upText;
	delete e->_musicPlayer;
	e->_musicPlayer = nullptr;
}

TEST_F(ToucheUiTest, InventoryAndConversationEntriesOutsideTheirTablesWarnWithTheAssertions) {
	// The table's size is the first index past its end; with the conversation at index 0, a choice
	// of this number reaches exactly that entry.
	const int entries = (int)e->_programConversationsTable.size();
	struct Case {
		const char *what;
		std::function<void()> call;
		const char *warning;
	} cases[] = {
		{ "an item added to inventory 3", [&] { e->addItemToInventory(3, 10); }, "Assertion failed inventory >= 0 && inventory < 3 (" },
		{ "an item removed from inventory -1", [&] { e->removeItemFromInventory(-1, 10); },
			"Assertion failed inventory >= 0 && inventory < 3 (" },
		{ "a choice past the conversation table",
			[&] { e->_currentConversationIndex = 0; e->addConversationChoice(entries); }, "Assertion failed idx >= 0 && idx < _size (" },
		{ "a choice before the conversation table",
			[&] { e->_currentConversationIndex = 0; e->addConversationChoice(-1); }, "Assertion failed idx >= 0 && idx < _size (" },
	};
	for (const Case &c : cases) {
		// The checks run inside a shared helper, so a failure message would not otherwise tell
		// which case it belongs to.
		SCOPED_TRACE(c.what);
		expectWarning(c.call, c.warning);
	}
}

} // End of anonymous namespace
