#include "gui/ScrollBarWidget.h"
#include "test/gui/gui_fixture.h"

#include <type_traits>
#include <utility>

using namespace GUI;
using namespace gui_test;

namespace {

class ScrollBarTest : public GuiTest {
protected:
	// A 9 x 100 bar at (50, 10) of a dialog at the overlay's corner; box
	// height 10, track 80.
	void make(int entries, int perPage, int pos = 0) {
		dialog.reset(new LoggingDialog(0, 0, 300, 200));
		bar = new ScrollBarWidget(dialog.get(), 50, 10, 9, 100);
		bar->_entryCount = entries;
		bar->_entriesPerPage = perPage;
		bar->_currentPos = pos;
		bar->updateSlider();
		dialog->open();
	}
	// Presses and releases at y inside the bar.
	void clickAt(int y) {
		dialog->handleMouseDown(54, 10 + y, 1, 1);
		dialog->handleMouseUp(54, 10 + y, 1, 1);
	}
	std::vector<uint32> positionsSent() const {
		std::vector<uint32> out;
		for (auto &e : dialog->log.entries)
			if (e.cmd == kSetPositionCmd)
				out.push_back(e.data);
		return out;
	}

	ScrollBarWidget *bar = nullptr;
};

TEST_F(ScrollBarTest, SliderSizeAndPlaceFollowTheCounts) {
	struct Case {
		int entries, perPage, pos;
		int height, y;
		bool hidden;
	} cases[] = {
		{30, 10, 0, 26, 10, false}, {30, 10, 10, 26, 37, false}, {30, 10, 20, 26, 64, false},
		{1000, 10, 0, 10, 10, false},  // 0.8 pixels raised to the box height
		{10, 10, 0, 80, 10, true},      {11, 10, 0, 72, 10, false},
	};
	for (auto &c : cases) {
		make(c.entries, c.perPage, c.pos);
		EXPECT_EQ(c.height, bar->sliderHeight()) << c.entries << " " << c.pos;
		EXPECT_EQ(c.y, bar->sliderPos()) << c.entries << " " << c.pos;
		EXPECT_EQ(c.hidden, (bar->getFlags() & kWidgetHidden) != 0);
		dialog->close();
	}
}

TEST_F(ScrollBarTest, SinglePageIgnoresInput) {
	make(10, 10);
	clickAt(95);
	dialog->handleMouseWheel(54, 50, 1);
	dialog->handleMouseMoved(54, 50, 0);
	EXPECT_EQ(0, bar->_currentPos);
	EXPECT_TRUE(positionsSent().empty());
}

TEST_F(ScrollBarTest, PagingClampsAndSendsOnlyChanges) {
	make(25, 10);
	clickAt(95);  // down arrow
	clickAt(99);
	EXPECT_EQ(2, bar->_currentPos);
	make(25, 10);
	const int pageDownY = bar->sliderPos() + bar->sliderHeight() + 1;
	clickAt(pageDownY);
	EXPECT_EQ(10, bar->_currentPos);
	clickAt(bar->sliderPos() + bar->sliderHeight() + 1);
	EXPECT_EQ(15, bar->_currentPos);
	clickAt(88);  // above the down arrow, below the slider
	EXPECT_EQ(15, bar->_currentPos);
	EXPECT_EQ((std::vector<uint32>{10, 15}), positionsSent());
	clickAt(bar->sliderPos() - 1);  // page up
	EXPECT_EQ(5, bar->_currentPos);
}

TEST_F(ScrollBarTest, UpArrowAtTheTopSendsNothingButDrawsPressed) {
	make(30, 10);
	dialog->handleMouseDown(54, 12, 1, 1);
	EXPECT_TRUE(positionsSent().empty());
	theme->calls.clear();
	bar->draw();
	auto drawn = theme->callsOf("scrollbar");
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(Theme::kScrollPartUpArrow, drawn[0].c);
	dialog->handleMouseUp(54, 12, 1, 1);
	dialog->handleMouseMoved(54, 50, 0);  // over the track below the slider
	theme->calls.clear();
	bar->draw();
	EXPECT_EQ(Theme::kScrollPartNone, theme->callsOf("scrollbar")[0].c);
}

TEST_F(ScrollBarTest, HoverShowsThePartUnderThePointerAndLeavingClearsIt) {
	make(30, 10);
	theme->calls.clear();
	// Entering only marks the bar; the move that follows draws the part.
	dialog->handleMouseMoved(54, 10 + 15, 0);  // over the slider (10..36)
	EXPECT_TRUE(bar->getFlags() & kWidgetHighlighted);
	auto drawn = theme->callsOf("scrollbar");
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(Theme::kScrollPartSlider, drawn[0].c);
	EXPECT_EQ((int)Theme::kStateHighlighted, drawn[0].state);
	EXPECT_EQ(Common::Rect(50, 10, 59, 110), drawn[0].r);
	EXPECT_EQ(10, drawn[0].a);
	EXPECT_EQ(26, drawn[0].b);

	// Moving within the same part draws nothing more.
	dialog->handleMouseMoved(54, 10 + 16, 0);
	EXPECT_EQ(1u, theme->callsOf("scrollbar").size());

	dialog->handleMouseMoved(200, 150, 0);
	EXPECT_FALSE(bar->getFlags() & kWidgetHighlighted);
	drawn = theme->callsOf("scrollbar");
	ASSERT_EQ(2u, drawn.size());
	EXPECT_EQ(Theme::kScrollPartNone, drawn[1].c);
	EXPECT_EQ((int)Theme::kStateEnabled, drawn[1].state);

	bar->clearFlags(kWidgetEnabled);
	bar->draw();
	EXPECT_EQ((int)Theme::kStateDisabled, theme->callsOf("scrollbar").back().state);
}

TEST_F(ScrollBarTest, WheelStepsByOneAndDirectionZeroScrollsDown) {
	make(30, 10, 5);
	struct Case {
		int direction;
		int pos;
	} cases[] = {{-1, 4}, {1, 5}, {0, 6}};
	for (auto &c : cases) {
		dialog->handleMouseWheel(54, 50, c.direction);
		EXPECT_EQ(c.pos, bar->_currentPos);
	}
}

TEST_F(ScrollBarTest, DraggingTheSliderMovesInWholeEntries) {
	make(30, 10);
	// Free track: 80 - 26 = 54 pixels for 20 positions.
	dialog->handleMouseDown(54, 10 + 12, 1, 1);  // on the slider (10..36)
	theme->calls.clear();
	dialog->handleMouseMoved(54, 10 + 13, 1);   // one pixel: less than an entry
	EXPECT_EQ(0, bar->_currentPos);
	EXPECT_EQ(10, bar->sliderPos());
	EXPECT_TRUE(positionsSent().empty());
	EXPECT_TRUE(theme->callsOf("scrollbar").empty());
	dialog->handleMouseMoved(54, 10 + 12 + 27, 1);
	EXPECT_EQ(10, bar->_currentPos);
	EXPECT_EQ(37, bar->sliderPos());
	// Drawn once, at the slider's place for the new position.
	auto drawn = theme->callsOf("scrollbar");
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(37, drawn[0].a);
	EXPECT_EQ(Theme::kScrollPartSlider, drawn[0].c);
	dialog->handleMouseMoved(54, 10 + 200, 1);  // far below: held at the end
	EXPECT_EQ(20, bar->_currentPos);
	EXPECT_EQ(64, bar->sliderPos());
	dialog->handleMouseUp(54, 10 + 200, 1, 1);
	EXPECT_EQ((std::vector<uint32>{10, 20}), positionsSent());
}

// The owner's entry count is the field _entryCount, and the input handlers
// keep the position in range through clampPosition: the names the list
// widget and the console know the bar by.
class ScrollBarNameProbe : public ScrollBarWidget {
public:
	using ScrollBarWidget::ScrollBarWidget;

	template <class T>
	static auto countCheck(int) -> decltype((void)std::declval<T &>()._entryCount, std::true_type());
	template <class T>
	static std::false_type countCheck(...);
	template <class T>
	static auto clampCheck(int) -> decltype((void)std::declval<T &>().clampPosition(0), std::true_type());
	template <class T>
	static std::false_type clampCheck(...);

	static bool hasEntryCount() { return decltype(countCheck<ScrollBarNameProbe>(0))::value; }
	static bool hasClampPosition() { return decltype(clampCheck<ScrollBarNameProbe>(0))::value; }
};

TEST_F(ScrollBarTest, EntryCountAndClampingGoByTheirOwnNames) {
	EXPECT_TRUE(ScrollBarNameProbe::hasEntryCount()) << "the scroll bar has no field _entryCount";
	EXPECT_TRUE(ScrollBarNameProbe::hasClampPosition()) << "the scroll bar has no clampPosition (old position)";
}

} // End of anonymous namespace
