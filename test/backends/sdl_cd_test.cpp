#include "sdl_fixture.h"

#include <dlfcn.h>
#include <vector>

// A CD drive for the machine that has none: while a test switches it on,
// SDL's drive functions answer from this one drive, whose three tracks the
// test sizes, and SDL's clock, by which the system times the drive, stands
// still until the test moves it on; otherwise the calls go on to SDL.

namespace {

struct PlayCall {
	int track, startFrame, tracks, frames;
	bool operator==(const PlayCall &o) const {
		return track == o.track && startFrame == o.startFrame && tracks == o.tracks && frames == o.frames;
	}
};

struct FakeDrive {
	bool enabled = false;
	SDL_CD cd;
	CDstatus status = CD_STOPPED;
	std::vector<PlayCall> plays;
	int stops = 0;
	int statusQueries = 0;
	Uint32 now = 0;

	void reset() {
		memset(&cd, 0, sizeof(cd));
		cd.numtracks = 3;
		for (int i = 0; i < 3; i++) {
			cd.track[i].id = i + 1;
			cd.track[i].type = SDL_AUDIO_TRACK;
		}
		status = CD_STOPPED;
		plays.clear();
		stops = 0;
		statusQueries = 0;
		now = 100000;
	}
};

FakeDrive s_drive;

template<typename Function>
Function realSdl(const char *name) {
	return (Function)dlsym(RTLD_NEXT, name);
}

bool isFake(SDL_CD *cdrom) {
	return s_drive.enabled && cdrom == &s_drive.cd;
}

void sleepMillis(int ms) {
	s_drive.now += ms;
}

} // End of anonymous namespace

extern "C" {

Uint32 SDL_GetTicks(void) {
	if (s_drive.enabled)
		return s_drive.now;
	return realSdl<Uint32 (*)(void)>("SDL_GetTicks")();
}

SDL_CD *SDL_CDOpen(int drive) {
	if (s_drive.enabled)
		return drive == 0 ? &s_drive.cd : nullptr;
	return realSdl<SDL_CD *(*)(int)>("SDL_CDOpen")(drive);
}

CDstatus SDL_CDStatus(SDL_CD *cdrom) {
	if (isFake(cdrom)) {
		s_drive.statusQueries++;
		return s_drive.status;
	}
	return realSdl<CDstatus (*)(SDL_CD *)>("SDL_CDStatus")(cdrom);
}

int SDL_CDPlayTracks(SDL_CD *cdrom, int startTrack, int startFrame, int ntracks, int nframes) {
	if (isFake(cdrom)) {
		s_drive.plays.push_back({startTrack, startFrame, ntracks, nframes});
		s_drive.status = CD_PLAYING;
		return 0;
	}
	return realSdl<int (*)(SDL_CD *, int, int, int, int)>("SDL_CDPlayTracks")(cdrom, startTrack, startFrame, ntracks,
	                                                                          nframes);
}

int SDL_CDStop(SDL_CD *cdrom) {
	if (isFake(cdrom)) {
		s_drive.stops++;
		s_drive.status = CD_STOPPED;
		return 0;
	}
	return realSdl<int (*)(SDL_CD *)>("SDL_CDStop")(cdrom);
}

void SDL_CDClose(SDL_CD *cdrom) {
	if (isFake(cdrom))
		return;
	realSdl<void (*)(SDL_CD *)>("SDL_CDClose")(cdrom);
}

} // extern "C"

namespace {

class SdlCdTest : public SdlSystemTest {
protected:
	void SetUp() override {
		SdlSystemTest::SetUp();
		s_drive.reset();
		s_drive.enabled = true;
		ASSERT_TRUE(sys->openCD(0));
	}

	void TearDown() override {
		// The system closes its drive as it goes.
		SdlSystemTest::TearDown();
		s_drive.enabled = false;
	}

	// A track that lasts ms milliseconds (rounded down to whole frames).
	static void setTrackMillis(int track, int ms) {
		s_drive.cd.track[track].length = ms * CD_FPS / 1000;
	}
};

} // End of anonymous namespace

TEST_F(SdlCdTest, PlayWholeTrackOrAPartOfIt) {
	struct Case {
		int track, loops, startFrame, duration;
		PlayCall expected;
	};
	const Case cases[] = {
		// Start frame 0 and no duration: the whole track.
		{1, 1, 0, 0, {1, 0, 1, 0}},
		// A part: from the start frame, five frames longer than asked.
		{2, 1, 150, 75, {2, 150, 0, 80}},
		{0, -1, 30, 0, {0, 30, 0, 0}},
		// A start frame alone is enough to play, with no loops asked.
		{1, 0, 10, 20, {1, 10, 0, 25}},
	};
	for (const Case &c : cases) {
		s_drive.plays.clear();
		sys->playCD(c.track, c.loops, c.startFrame, c.duration);
		ASSERT_EQ(1u, s_drive.plays.size()) << "track " << c.track;
		EXPECT_EQ(c.expected, s_drive.plays[0]) << "track " << c.track;
	}
}

TEST_F(SdlCdTest, NothingToPlayWithoutLoopsOrStartFrame) {
	sys->playCD(1, 0, 0, 0);
	sys->playCD(1, 0, 0, 40);
	EXPECT_TRUE(s_drive.plays.empty());
	EXPECT_FALSE(sys->isCDPlaying());
}

TEST_F(SdlCdTest, PlayingUntilTheTracksEndThenUntilTheDriveStops) {
	setTrackMillis(1, 300);
	sys->playCD(1, 1, 0, 0);
	// Before the track's length has passed the drive is not even asked.
	s_drive.status = CD_STOPPED;
	EXPECT_TRUE(sys->isCDPlaying());

	sleepMillis(380);
	s_drive.status = CD_PLAYING;
	EXPECT_TRUE(sys->isCDPlaying());
	s_drive.status = CD_STOPPED;
	EXPECT_FALSE(sys->isCDPlaying());
}

TEST_F(SdlCdTest, LoopCountPlaysTheTrackThatManyTimes) {
	setTrackMillis(2, 300);
	sys->playCD(2, 2, 0, 0);
	ASSERT_EQ(1u, s_drive.plays.size());

	// Not over yet: nothing happens.
	sys->updateCD();
	EXPECT_EQ(1u, s_drive.plays.size());

	sleepMillis(380);
	s_drive.status = CD_STOPPED;
	sys->updateCD();
	ASSERT_EQ(2u, s_drive.plays.size());
	EXPECT_EQ((PlayCall{2, 0, 1, 0}), s_drive.plays[1]);
	EXPECT_TRUE(sys->isCDPlaying());

	// The last time through: no more plays, and no longer playing.
	sleepMillis(380);
	s_drive.status = CD_STOPPED;
	sys->updateCD();
	EXPECT_EQ(2u, s_drive.plays.size());
	EXPECT_FALSE(sys->isCDPlaying());
}

TEST_F(SdlCdTest, EndlessLoopRepeatsThePartUntilStopped) {
	setTrackMillis(1, 300);
	sys->playCD(1, -1, 40, 10);
	for (int round = 0; round < 3; round++) {
		sleepMillis(380);
		s_drive.status = CD_STOPPED;
		sys->updateCD();
	}
	ASSERT_EQ(4u, s_drive.plays.size());
	for (const PlayCall &call : s_drive.plays)
		EXPECT_EQ((PlayCall{1, 40, 0, 15}), call);

	sys->stopCD();
	EXPECT_FALSE(sys->isCDPlaying());
	sleepMillis(150);
	sys->updateCD();
	EXPECT_EQ(4u, s_drive.plays.size());
	EXPECT_EQ(1, s_drive.stops);
}

TEST_F(SdlCdTest, LoopWaitsForADriveSlowerThanTheTrackLength) {
	setTrackMillis(1, 300);
	sys->playCD(1, -1, 0, 0);
	sleepMillis(380);
	// Still playing after the track's length: look again a second later.
	s_drive.status = CD_PLAYING;
	sys->updateCD();
	EXPECT_EQ(1u, s_drive.plays.size());
	s_drive.status = CD_STOPPED;
	sys->updateCD();
	EXPECT_EQ(1u, s_drive.plays.size());
	EXPECT_TRUE(sys->isCDPlaying());
}

TEST_F(SdlCdTest, StopReachesTheDriveAtTheFirstUpdateAfter100ms) {
	setTrackMillis(1, 5000);
	sys->playCD(1, -1, 0, 0);
	s_drive.status = CD_PLAYING;
	sys->stopCD();
	// The loops are gone at once; the drive hears of it later.
	EXPECT_FALSE(sys->isCDPlaying());
	sys->updateCD();
	EXPECT_EQ(0, s_drive.stops);

	sleepMillis(130);
	sys->updateCD();
	EXPECT_EQ(1, s_drive.stops);
	sys->updateCD();
	EXPECT_EQ(1, s_drive.stops);
	EXPECT_EQ(1u, s_drive.plays.size());
}

TEST_F(SdlCdTest, TrackThatTheDiscLacksPlaysWithoutReadingPastItsTable) {
	// SDL refuses the track itself; the system must not read its length.
	sys->playCD(99, 1, 0, 0);
	sys->playCD(-1, 1, 0, 0);
	EXPECT_EQ(2u, s_drive.plays.size());
	sys->updateCD();
}

TEST_F(SdlCdTest, OnlyTheDriveThatOpensCounts) {
	EXPECT_FALSE(sys->openCD(1));
	EXPECT_FALSE(sys->isCDPlaying());
	sys->playCD(1, 1, 0, 0);
	EXPECT_TRUE(s_drive.plays.empty());
}
