// The MIDI music engine: songs through AdLib and a MIDI device, the MT-32
// set-up, markers that release the scripts' queued commands, triggers,
// faders, loops, hooks, scans, the instruments and parts, the "RO" and
// Euphony formats, pause, saves and the console.

#include <gtest/gtest.h>

#include "base/version.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/resource.h"
#include "common/stream.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/sound.h"
#include "sound/mididrv.h"
#include "sound/midiparser.h"
#include "sound/mixer.h"
#include "test/engines/klerm/imuse_kit.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/console_reply.h"
#include "test/support/mixer_locked_midi_driver.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/tone_analysis.h"

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace KlermTest;
using Klerm::IMuseInternal;

namespace {

// The engine on its own: a sound table of hand-made blocks and a recording
// device whose timer runs on the system's timers.
struct Rig {
	TestSystem system;
	TimedRecordingMidiDriver *midi = new TimedRecordingMidiDriver;
	KlermTest::ImuseBench bench;
	IMuseInternal *engine = bench.engine;

	explicit Rig(int gameId = Klerm::GID_MONKEY2) : bench(&system, gameId, midi) {}
	void add(int sound, const std::vector<byte> &data) { bench.add(sound, data); }
	// Driver ticks of 10 ms; each message carries the end of its tick.
	void run(int ticks) {
		for (int i = 0; i < ticks; i++) {
			midi->now += 10000;
			system.tickTimers(10);
		}
	}
	int command(std::vector<int> args) {
		args.resize(8, 0);
		return engine->doCommand(8, args.data());
	}
	std::vector<std::pair<uint32, int>> notesOn() const {
		std::vector<std::pair<uint32, int>> out;
		for (const RecordingMidiDriver::Message &m : midi->withCommand(0x90))
			if (m.data2())
				out.push_back({m.time, m.data1()});
		return out;
	}
};

// A song on one channel: its program, then notes of a quarter each.
std::vector<byte> songOf(const std::vector<byte> &notes, byte channel = 0, byte program = 1) {
	std::vector<MidiEvent> events = {{0, {(byte)(0xC0 | channel), program}}};
	for (byte n : notes) {
		events.push_back({0, {(byte)(0x90 | channel), n, 100}});
		events.push_back({480, {(byte)(0x80 | channel), n, 0}});
	}
	return smfFile(events);
}

std::vector<byte> rol(const std::vector<byte> &midi) {
	return midiDeviceBlock("ROL ", midi);
}

// An iMUSE message of manufacturer 0x7D as a track event.
MidiEvent imuseMessage(uint32 delta, const std::vector<byte> &payload) {
	MidiEvent e{delta, {0xF0, (byte)(payload.size() + 2), 0x7D}};
	e.bytes.insert(e.bytes.end(), payload.begin(), payload.end());
	e.bytes.push_back(0xF7);
	return e;
}

} // End of anonymous namespace

TEST(KlermIMuse, EndingWhileTheMixerRunsTheTimerFinishes) {
	// The mixer's thread is inside its lock when the engine ends, and runs
	// the timer it was given once the engine has taken the timer back. The
	// engine waited for the mixer's lock with its own held, the timer for
	// the engine's: the program hung on quitting.
	EXPECT_EXIT(
	    {
		    alarm(20);
		    TestSystem system;
		    MixerLockedMidiDriver *adlib = new MixerLockedMidiDriver;
		    Klerm::IMuse *engine = Klerm::IMuse::create(&system, nullptr, adlib);
		    endWhileMixing(*adlib, MixerLockedMidiDriver::kTimerTakenBack, [&] { engine->terminate(); });
		    delete engine;
		    exit(0);
	    },
	    testing::ExitedWithCode(0), "");
}

TEST(KlermIMuse, AMidiSongReachesTheDeviceAtItsTicksAndEnds) {
	Rig rig;
	rig.add(1, rol(songOf({60, 62, 64})));
	rig.engine->startSound(1);
	EXPECT_EQ(1, rig.engine->getSoundStatus(1));
	rig.run(200);
	// A quarter is 500 ms at the default tempo, from the first tick on.
	const std::vector<std::pair<uint32, int>> notes = rig.notesOn();
	ASSERT_EQ(3u, notes.size());
	EXPECT_LE(notes[0].first, 20000u);
	// Each comes in the tick whose span ends at or after its time.
	EXPECT_NEAR(500000.0, notes[1].first - notes[0].first, 10000);
	EXPECT_EQ(500000u, notes[2].first - notes[1].first);
	EXPECT_EQ((std::vector<int>{60, 62, 64}), (std::vector<int>{notes[0].second, notes[1].second, notes[2].second}));
	EXPECT_EQ(0, rig.engine->getSoundStatus(1));
	// The song's program went to its channel, and every note ended.
	EXPECT_FALSE(rig.midi->programs().empty());
	EXPECT_EQ(3u, rig.midi->withCommand(0x80).size());
}

TEST(KlermIMuse, TheMT32SetUpShowsTheProgramsNameCentred) {
	Rig rig;
	rig.engine->property(Klerm::IMuse::PROP_NATIVE_MT32, 1);
	std::vector<RecordingMidiDriver::Message> sysex;
	for (const RecordingMidiDriver::Message &m : rig.midi->_messages)
		if (m.kind == RecordingMidiDriver::Message::kSysEx)
			sysex.push_back(m);
	ASSERT_EQ(4u, sysex.size());
	EXPECT_EQ((std::vector<byte>{0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x01, 0x00}), sysex[0].data);
	EXPECT_EQ(31u, sysex[1].data.size());
	EXPECT_EQ(52u, sysex[2].data.size());
	const std::vector<byte> &text = sysex[3].data;
	ASSERT_EQ(28u, text.size());
	std::string name = std::string("Zivezez ") + gVersion;
	if (name.size() > 20)
		name.resize(20);
	std::string want(20, ' ');
	want.replace((20 - name.size()) / 2, name.size(), name);
	EXPECT_EQ(want, std::string(text.begin() + 7, text.begin() + 27));
	int sum = 0;
	for (int i = 4; i < 28; i++)
		sum += text[i];
	EXPECT_EQ(0, sum & 0x7F);
	// GS on a real MT-32 selects its maps.
	rig.midi->_messages.clear();
	rig.engine->property(Klerm::IMuse::PROP_GS, 1);
	EXPECT_EQ((std::vector<byte>{0x7E, 0x7F, 0x09, 0x01}), rig.midi->_messages.front().data);
	EXPECT_EQ(127, rig.midi->programs().back());
}

TEST(KlermIMuse, AQueuedCommandRunsWhenTheSongReachesItsMarker) {
	Rig rig;
	std::vector<MidiEvent> events = {{0, {0xC0, 1}}, {0, {0x90, 60, 100}}, markerEvent(960, 5), {480, {0x80, 60, 0}}};
	rig.add(1, rol(smfFile(events)));
	rig.add(2, rol(songOf({72})));
	rig.engine->startSound(1);
	// Behind marker 5 of sound 1: start sound 2.
	EXPECT_EQ(0, rig.command({0x10E, 1, 5}));
	EXPECT_EQ(0, rig.command({0x10F, 8, 2}));
	EXPECT_EQ(0, rig.command({0x10F, -1}));
	EXPECT_EQ(1, rig.command({0x117, 0}));
	EXPECT_EQ(2, rig.engine->getSoundStatus(2));
	rig.run(95);
	EXPECT_EQ(2, rig.engine->getSoundStatus(2));
	rig.run(10);
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));
	EXPECT_EQ(0, rig.command({0x117, 0}));
	const std::vector<std::pair<uint32, int>> notes = rig.notesOn();
	ASSERT_EQ(2u, notes.size());
	EXPECT_EQ(72, notes[1].second);
	EXPECT_GE(notes[1].first, 960000u);
	EXPECT_LE(notes[1].first, 1020000u);
}

TEST(KlermIMuse, TheCommandQueueKeepsItsOrderItsLimitAndItsMarkers) {
	Rig rig;
	rig.add(1, rol(songOf({60, 61, 62, 63})));
	rig.engine->startSound(1);
	// A command needs a marker before it.
	EXPECT_EQ(-1, rig.command({0x10F, 8, 2}));
	EXPECT_EQ(0, rig.command({0x10E, 1, 1}));
	int added = 1;
	while (rig.command({0x10F, 13, 1}) == 0)
		added++;
	// The ring of 64 holds 63.
	EXPECT_EQ(63, added);
	EXPECT_EQ(1, rig.command({0x117, 1}));
	EXPECT_EQ(1, rig.command({0x117, 2}));
	EXPECT_EQ(0, rig.command({0x110}));
	EXPECT_EQ(-1, rig.command({0x117, 1}));
	EXPECT_EQ(255, rig.command({0x117, 2}));

	// Reaching the second marker skips the first's commands; a command that
	// clears the queue ends the run.
	EXPECT_EQ(0, rig.command({0x10E, 1, 1}));
	EXPECT_EQ(0, rig.command({0x10F, 0x102, 1, 50}));
	EXPECT_EQ(0, rig.command({0x10F, -1}));
	EXPECT_EQ(0, rig.command({0x10E, 1, 2}));
	EXPECT_EQ(0, rig.command({0x10F, 0x102, 1, 90}));
	EXPECT_EQ(0, rig.command({0x10F, 0x110}));
	EXPECT_EQ(0, rig.command({0x10F, 0x102, 1, 20}));
	EXPECT_EQ(0, rig.command({0x10F, -1}));
	rig.engine->reachMarker(1, 2);
	EXPECT_EQ(90, rig.command({0x113, 1, 1}));
	EXPECT_EQ(0, rig.command({0x117, 0}));
}

TEST(KlermIMuse, ScriptCommandsAnswerAsTheirTableSays) {
	Rig rig;
	rig.add(1, rol(songOf({60, 61})));
	rig.engine->startSound(1);
	rig.run(5);
	struct Case {
		std::vector<int> args;
		int result;
	};
	const Case cases[] = {
		{{6, 0}, 0},          {{7}, 0},   // master volume 1: half of it is 0
		{{6, 127}, 0},        {{7}, 127}, // 254 / 2
		{{6, 128}, -1},       {{13, 1}, 1},
		{{13, 2}, 0},         {{0x102, 1, 100}, 0},
		{{0x113, 1, 1}, 100}, {{0x102, 1, 200}, -1},
		{{0x104, 1, 0, 30}, -1}, {{0x104, 1, 1, 5}, 0},
		{{0x113, 1, 3}, 5},   {{0x109, 1, 2, 1, 0, 1, 0}, -1},
		{{0x109, 1, 2, 1, 0, 3, 0}, 0}, {{0x113, 1, 9}, 2},
		{{0x10A, 1}, 0},      {{0x113, 1, 9}, 0},
		// A channel without a part: 129; the instrument of one: -1.
		{{0x113, 1, 14, 5}, 129}, {{0x113, 1, 16, 0}, -1},
		{{0x113, 1, 14, 0}, 1},   {{0x113, 1, 15, 0}, 127},
		// Channels past the sixteen are refused.
		{{0x10B, 1, 16, 1}, -1},  {{0x116, 1, -1, 50}, -1},
		{{0x116, 1, 0, 50}, 0},   {{0x113, 1, 15, 0}, 50},
		{{0x10C, 1, 2, 9, 3}, 0}, {{0x113, 1, 20, 3}, 9},
		{{0x10C, 1, 2, 9, 16}, 0}, {{0x113, 1, 20, 15}, 9},
		{{0x10C, 1, 9, 1, 1}, -1}, {{0x113, 1, 20, 16}, -1},
		{{0x102, 7, 1}, -1},      {{0x115, 7}, -1},
		{{0x200}, -1},            {{0x118}, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.result, rig.command(c.args)) << "command " << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : 0);
}

TEST(KlermIMuse, FadersChainStopTheirSoundAndFireItsTriggers) {
	Rig rig(Klerm::GID_SAMNMAX);
	rig.add(1, rol(songOf({60, 61, 62, 63, 64, 65, 66, 67})));
	rig.add(2, rol(songOf({70, 71, 72, 73})));
	rig.engine->startSound(1);
	// A trigger of sound 1 that starts sound 2 when sound 1 stops.
	EXPECT_EQ(0, rig.command({17, 1, 0, 7, 8, 2}));
	EXPECT_EQ(1, rig.command({18, 1, 0, -1}));
	// Volume to 60 over 0.5 s; a second fade of the volume takes the
	// first's place and goes on from its target: to 0 in 0.5 s.
	EXPECT_EQ(0, rig.command({14, 1, 0, 1, 60, 50}));
	EXPECT_EQ(0, rig.command({14, 1, 0, 1, 0, 50}));
	rig.run(25);
	EXPECT_GE(rig.command({0x113, 1, 1}), 27);
	EXPECT_LE(rig.command({0x113, 1, 1}), 33);
	rig.run(30);
	EXPECT_EQ(0, rig.engine->getSoundStatus(1));
	// The trigger fired: sound 2 plays, and the trigger is gone.
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));
	EXPECT_EQ(0, rig.command({18, 1, 0, -1}));
}

TEST(KlermIMuse, LoopsAndHookedJumpsMoveThePlayPosition) {
	Rig rig;
	std::vector<MidiEvent> events = {{0, {0xC0, 1}}};
	for (int beat = 0; beat < 6; beat++) {
		events.push_back({0, {0x90, (byte)(60 + beat), 100}});
		events.push_back({480, {0x80, (byte)(60 + beat), 0}});
	}
	rig.add(1, rol(smfFile(events)));
	rig.engine->startSound(1);
	// Once from beat 3 back to beat 1.
	EXPECT_EQ(0, rig.command({0x109, 1, 1, 1, 0, 3, 0}));
	rig.run(350);
	std::vector<int> heard;
	for (const auto &n : rig.notesOn())
		heard.push_back(n.second);
	// The note at the loop point has sounded when the loop is seen.
	EXPECT_EQ((std::vector<int>{60, 61, 62, 60, 61, 62, 63, 64}), heard);

	// A hooked jump: armed 0x85 stays armed, 0x05 fires once.
	struct Case {
		byte armed, message;
		bool jumps;
		int armedAfter;
	};
	const Case cases[] = {{0x85, 0x85, true, 0x85}, {0x05, 0x05, true, 0x85}, {0x05, 0x06, false, 0x05}};
	for (const Case &c : cases) {
		Rig r;
		r.add(1, rol(songOf({60, 61, 62, 63})));
		r.engine->startSound(1);
		r.run(1);
		Klerm::Player *p = r.engine->findActivePlayer(1);
		p->setHook(0, 0x85, 0);
		if (c.armed != 0x85)
			p->setHook(0, c.armed, 0);
		// Jump hook, track 0, beat 3, tick 0 in nibbles.
		const std::vector<byte> payload = {0x30, 0x00, (byte)(c.message >> 4), (byte)(c.message & 15), 0, 0, 0, 0,
		                                   0, 0, 0, 3, 0, 0, 0, 0};
		Klerm::sysexHandler(p, payload.data(), (uint16)(payload.size() - 1));
		EXPECT_EQ(c.jumps, p->getBeatIndex() == 3) << (int)c.message;
		EXPECT_EQ(c.armedAfter, p->queryHook(18, 0)) << (int)c.message;
	}
}

TEST(KlermIMuse, AScanSoundsTheNotesThatHoldAtItsTarget) {
	Rig rig;
	// Note 60 holds over beats 1 to 3; note 64 sounds in beat 2 only.
	std::vector<MidiEvent> events = {{0, {0xC0, 1}},  {0, {0x90, 60, 100}},  {480, {0x90, 64, 100}},
	                                 {480, {0x80, 64, 0}}, {480, {0x80, 60, 0}}, {480, {0x90, 67, 100}},
	                                 {480, {0x80, 67, 0}}};
	rig.add(1, rol(smfFile(events)));
	rig.engine->startSound(1);
	rig.run(1);
	rig.midi->_messages.clear();
	EXPECT_EQ(0, rig.command({0x108, 1, 0, 3, 10}));
	std::vector<int> on;
	for (const auto &n : rig.notesOn())
		on.push_back(n.second);
	EXPECT_EQ((std::vector<int>{60}), on);
	for (const RecordingMidiDriver::Message &m : rig.midi->withCommand(0x90))
		if (m.data2()) {
			EXPECT_EQ(80, m.data2());
		}
}

TEST(KlermIMuse, InstrumentsMapBetweenTheProgramSetsAndSendTimbres) {
	TestSystem system;
	RecordingMidiDriver driver;
	driver.provideChannels = true;
	Klerm::Instrument i;
	i.setProgram(130, false);
	EXPECT_EQ(Klerm::Instrument::itNone, i.getType());
	EXPECT_FALSE(i.isValid());

	// A timbre of the map plays as its program on a General MIDI device.
	std::vector<byte> timbre(254, 0);
	timbre[0] = 0x41;
	memcpy(&timbre[7], "thnderclap", 10);
	Klerm::Instrument::setNativeMT32(false);
	MidiChannel *mc = driver.allocateChannel();
	i.setRoland(timbre.data());
	EXPECT_TRUE(i.isValid());
	i.send(mc);
	EXPECT_EQ((std::vector<int>{127}), driver.programs());
	memcpy(&timbre[7], "strange   ", 10);
	i.setRoland(timbre.data());
	EXPECT_FALSE(i.isValid());

	// On a real MT-32 the timbre goes whole, on channels up to 8.
	Klerm::Instrument::setNativeMT32(true);
	i.setRoland(timbre.data());
	EXPECT_TRUE(i.isValid());
	driver._messages.clear();
	MidiChannel *three = nullptr;
	while (!three || three->getNumber() != 3)
		three = driver.allocateChannel();
	i.send(three);
	ASSERT_EQ(1u, driver._messages.size());
	const std::vector<byte> &sent = driver._messages[0].data;
	ASSERT_EQ(254u, sent.size());
	EXPECT_EQ(3, sent[1]);
	EXPECT_EQ((std::vector<byte>{2, 0, 0}), std::vector<byte>(sent.begin() + 4, sent.begin() + 7));
	int sum = 0;
	for (int k = 4; k < 254; k++)
		sum += sent[k];
	EXPECT_EQ(0, sum % 128);
	MidiChannel *nine = nullptr;
	while (!nine || nine->getNumber() < 9)
		nine = driver.allocateChannel();
	driver._messages.clear();
	i.send(nine);
	EXPECT_TRUE(driver._messages.empty());
	Klerm::Instrument::setNativeMT32(false);
}

TEST(KlermIMuse, PartsFoldTheirTransposeAndSendPercussionVolumeOnce) {
	Rig rig;
	// A song that sets player transpose 10 and uses drum note 30 twice on
	// channel 9 at the same volume.
	std::vector<MidiEvent> events = {{0, {0x99, 30, 100}}, {10, {0x89, 30, 0}}, {10, {0x99, 30, 100}},
	                                 {10, {0x89, 30, 0}}, {960, {0x80, 0, 0}}};
	rig.add(1, rol(smfFile(events)));
	rig.engine->startSound(1);
	rig.run(10);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	std::vector<int> drums;
	int volumes = 0;
	for (const RecordingMidiDriver::Message &m : rig.midi->shortMessages()) {
		if ((m.status() & 0x0F) != 9)
			continue;
		if ((m.status() & 0xF0) == 0x90)
			drums.push_back(m.data1());
		if ((m.status() & 0xF0) == 0xB0 && m.data1() == 7)
			volumes++;
	}
	EXPECT_EQ((std::vector<int>{66, 66}), drums);
	EXPECT_LE(volumes, 1);
	EXPECT_EQ(0, p->setTranspose(0, 10));
	Klerm::Part *part = p->getPart(0);
	part->setTranspose(20);
	EXPECT_EQ(18, part->_transposeEff);
	EXPECT_EQ(-1, p->setTranspose(2, 0));
	EXPECT_EQ(-1, p->setTranspose(0, 25));
}

TEST(KlermIMuse, SysExMessagesSetPartsAndIgnoreWhatTheyCannotUse) {
	Rig rig;
	rig.add(1, rol(songOf({60, 61})));
	rig.engine->startSound(1);
	rig.run(1);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	// An AdLib instrument message of the wrong length: program 254, which
	// holds nothing.
	const std::vector<byte> shortAdlib = {0x10, 0x02, 0x00, 1, 2, 3};
	Klerm::sysexHandler(p, shortAdlib.data(), (uint16)(shortAdlib.size() - 1));
	Klerm::Part *part = p->getActivePart(2);
	ASSERT_TRUE(part);
	EXPECT_EQ(Klerm::Instrument::itNone, part->_instrument.getType());
	// A part set-up cut short reads zeros for what is missing.
	const std::vector<byte> setup = {0x00, 0x03, 0x00, 0x01};
	Klerm::sysexHandler(p, setup.data(), (uint16)(setup.size() - 1));
	part = p->getActivePart(3);
	ASSERT_TRUE(part);
	EXPECT_TRUE(part->_on);
	EXPECT_EQ(0, part->_vol);
	EXPECT_EQ(0, part->_pitchbendFactor);
	// 300 data bytes reach no handler.
	std::vector<byte> big(302, 0x40);
	big[0] = 0x7D;
	big[1] = 0x40;
	rig.command({0x10E, 1, 0x40});
	rig.command({0x10F, 9, 1});
	rig.command({0x10F, -1});
	p->sysEx(big.data(), (uint16)big.size());
	EXPECT_EQ(1, rig.engine->getSoundStatus(1));
	// The same marker in a message of its own: the command runs.
	const std::vector<byte> marker = {0x7D, 0x40, 0x00, 0x40};
	p->sysEx(marker.data(), (uint16)marker.size());
	EXPECT_EQ(0, rig.engine->getSoundStatus(1));
}

TEST(KlermIMuse, TheGameWithTriggersStartsTheTriggersSoundFromItsMusic) {
	Rig rig(Klerm::GID_SAMNMAX);
	// Sound 1 carries a trigger event of id 3 at beat 2.
	std::vector<MidiEvent> events = {{0, {0xC0, 1}}, {0, {0x90, 60, 100}}, imuseMessage(480, {0x00, 0x03}),
	                                 {480, {0x80, 60, 0}}};
	rig.add(1, rol(smfFile(events)));
	rig.add(2, rol(songOf({72, 73})));
	rig.engine->startSound(1);
	// Trigger id 4 never comes; id 3 starts sound 2.
	EXPECT_EQ(0, rig.command({17, 1, 0, 4, 8, 3}));
	EXPECT_EQ(0, rig.command({17, 1, 0, 3, 8, 2}));
	// While its trigger waits, sound 2 is not started by hand.
	rig.engine->startSound(2);
	EXPECT_EQ(0, rig.engine->getSoundStatus(2));
	rig.run(60);
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));
	EXPECT_EQ(1, rig.command({18, 1, 0, -1}));
}

TEST(KlermIMuse, PauseStopsTheTicksAndTheSongGoesOnAfterIt) {
	Rig rig;
	rig.add(1, rol(songOf({60, 62, 64})));
	rig.engine->startSound(1);
	rig.run(10);
	rig.engine->pause(true);
	const size_t before = rig.midi->_messages.size();
	rig.run(200);
	EXPECT_EQ(before, rig.midi->_messages.size());
	rig.engine->pause(false);
	rig.run(100);
	EXPECT_EQ(3u, rig.notesOn().size());
}

TEST(KlermIMuse, TheRoFormatCountsMarkersAndEndsAtZero) {
	RecordingMidiDriver driver;
	std::unique_ptr<MidiParser> ro(Klerm::createRoParser());
	ro->setMidiDriver(&driver);
	ro->setTimerRate(10000);
	std::vector<byte> data = {'R', 'O', 0xF0, 0x10, 0x90, 0x3C, 0x40, 0xA0, 0xA1, 0x00};
	ASSERT_TRUE(ro->loadMusic(data.data(), (uint32)data.size()));
	// 16 ticks of 120 per quarter at 500 ms a quarter: 66.7 ms.
	runParser(*ro, driver, 6);
	EXPECT_EQ(0, driver.noteOns());
	runParser(*ro, driver, 2);
	EXPECT_EQ(1, driver.noteOns());
	runParser(*ro, driver, 5);
	EXPECT_EQ(120u, ro->getTick());
}

namespace {

// Loads the song into a Euphony parser over the driver and plays ticks of
// 10 ms of it; the driver keeps only what the playing sent.
bool playEuphony(std::vector<byte> &data, RecordingMidiDriver &driver, int ticks) {
	std::unique_ptr<MidiParser> eup(Klerm::createEuphonyParser());
	eup->setMidiDriver(&driver);
	eup->setTimerRate(10000);
	if (!eup->loadMusic(data.data(), (uint32)data.size()))
		return false;
	driver._messages.clear();
	runParser(*eup, driver, ticks);
	return true;
}

} // End of anonymous namespace

TEST(KlermIMuse, EuphonySongsPlayTheirTracksNotesAndInstruments) {
	// One instrument, tracks 0 and 1; track 1 on channel 16 (its own),
	// velocity -10, transpose 2; the assignments of channel 0 only.
	ByteWriter w;
	w.tag("SO").fill(0, 14).u8(1).u8(0).fill(0x11, 48);
	std::vector<byte> on(32, 0), channel(32, 16), velocity(32, 0), transpose(32, 0);
	on[0] = on[1] = 1;
	channel[0] = 4;
	velocity[1] = (byte)-10;
	transpose[1] = 2;
	w.raw(on).raw(channel).raw(velocity).raw(transpose).fill(0, 8);
	w.u8(5).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).fill(0, 5).u8(120).fill(0, 2);
	// Track 0 at tick 0, track 1 at tick 10 with velocity 0 (127).
	w.u8(0x90).u8(0).u8(0).u8(0).u8(60).u8(100).u8(0).u8(12).u8(0).fill(0, 3);
	w.u8(0x92).u8(1).u8(10).u8(0).u8(60).u8(0).u8(0).u8(12).u8(0).fill(0, 3);
	w.u8(0xFE).fill(0, 5);
	RecordingMidiDriver driver;
	std::vector<byte> data = w.bytes();
	ASSERT_TRUE(playEuphony(data, driver, 20));
	// The pre-send: reset and instrument of channel 0, then the notes.
	ASSERT_GE(driver._messages.size(), 2u);
	EXPECT_EQ(0xB0, driver._messages[0].status());
	EXPECT_EQ(121, driver._messages[0].data1());
	EXPECT_EQ(RecordingMidiDriver::Message::kSysEx, driver._messages[1].kind);
	EXPECT_EQ(0x7C, driver._messages[1].data[0]);
	EXPECT_EQ(5, driver._messages[1].data[1]);
	std::vector<RecordingMidiDriver::Message> notes = driver.withCommand(0x90);
	ASSERT_EQ(2u, notes.size());
	EXPECT_EQ(0x94, notes[0].status());
	EXPECT_EQ(100, notes[0].data2());
	EXPECT_EQ(0x92, notes[1].status());
	EXPECT_EQ(62, notes[1].data1());
	EXPECT_EQ(117, notes[1].data2());

	// Tempo 0 is no song.
	data[18 + 48 + 147] = 0;
	std::unique_ptr<MidiParser> none(Klerm::createEuphonyParser());
	EXPECT_FALSE(none->loadMusic(data.data(), (uint32)data.size()));
}

namespace {

// The engine's state, saved five ticks into a two-note song (sound 1).
std::vector<byte> savedSong(Rig &rig) {
	rig.add(1, rol(songOf({60, 62})));
	rig.engine->startSound(1);
	rig.run(5);
	Klerm::MemoryWriteStream out;
	Klerm::Serializer s(0, &out, Klerm::CURRENT_VER);
	rig.engine->save_or_load(&s, nullptr);
	return std::vector<byte>(out.data(), out.data() + out.size());
}

} // End of anonymous namespace

TEST(KlermIMuse, SavedInstrumentsOfAnUnknownKindFailTheLoad) {
	Rig rig;
	std::vector<byte> state = savedSong(rig);
	// The instruments follow the engine record, the queue, the triggers, 8
	// players of 152 bytes and 32 parts of 22; the song's part is the first.
	const size_t instruments = 12 + 32 + 64 * 16 + 16 * 21 + 8 * 152 + 32 * 22;
	ASSERT_LT(instruments, state.size());
	ASSERT_EQ(Klerm::Instrument::itProgram, state[instruments]);
	std::vector<byte> bent = state;
	bent[instruments] = 9;
	{
		Common::MemoryReadStream in(bent.data(), (uint32)bent.size());
		Klerm::Serializer s(&in, 0, Klerm::CURRENT_VER);
		EXPECT_EQ(-1, rig.engine->save_or_load(&s, nullptr));
		EXPECT_TRUE(s.failed());
	}
	EXPECT_EQ(0, rig.engine->getSoundStatus(1));
	Common::MemoryReadStream in(state.data(), (uint32)state.size());
	Klerm::Serializer s(&in, 0, Klerm::CURRENT_VER);
	EXPECT_EQ(0, rig.engine->save_or_load(&s, nullptr));
	EXPECT_EQ(1, rig.engine->getSoundStatus(1));
}

// A player's parts are a list linked both ways: a save whose first part
// links back to another part fails the load, rather than a stop of the
// sound going round for ever.
TEST(KlermIMuse, SavedPartLinksThatDisagreeFailTheLoad) {
	Rig rig;
	std::vector<byte> state = savedSong(rig);
	// The parts follow the engine record, the queue, the triggers and 8
	// players of 152 bytes; the song's part is the first, its link back
	// (the part before it, plus 1) its second word.
	const size_t parts = 12 + 32 + 64 * 16 + 16 * 21 + 8 * 152;
	ASSERT_LT(parts + 4, state.size());
	ASSERT_EQ(0, state[parts + 2] | state[parts + 3]);
	state[parts + 2] = 2;
	Common::MemoryReadStream in(state.data(), (uint32)state.size());
	Klerm::Serializer s(&in, 0, Klerm::CURRENT_VER);
	EXPECT_EQ(-1, rig.engine->save_or_load(&s, nullptr));
	rig.engine->stopAllSounds();
	EXPECT_EQ(0, rig.engine->getSoundStatus(1));
}

TEST(KlermIMuse, AShortTimbreMessageIsPaddedWithZeros) {
	Rig rig;
	rig.add(1, rol(songOf({60})));
	rig.engine->startSound(1);
	rig.run(1);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	// Manufacturer, channel 4, model, command, address, and half a name.
	const std::vector<byte> timbre = {0x41, 0x04, 0x16, 0x12, 0x02, 0x00, 0x00, 't', 'h', 'n', 'd'};
	p->sysEx(timbre.data(), (uint16)timbre.size());
	Klerm::Part *part = p->getActivePart(4);
	ASSERT_TRUE(part);
	EXPECT_EQ(Klerm::Instrument::itRoland, part->_instrument.getType());
	// "thnd" and six zeros is no timbre of the map: silent on General MIDI.
	EXPECT_FALSE(part->_instrument.isValid());
}

TEST(KlermIMuse, DeferredCommandsWaitTheirTimeInDriverTicks) {
	Rig rig;
	rig.add(2, rol(songOf({72, 73})));
	// Driver ticks of 10 ms, given one by one.
	auto ticks = [&](int n) {
		for (int i = 0; i < n; i++)
			rig.engine->on_timer(rig.midi);
	};
	// A time of 0 marks a free slot: nothing is kept.
	EXPECT_EQ(0, rig.command({20, 0, 8, 2}));
	EXPECT_EQ(0, rig.engine->getSoundStatus(2));
	// 5 hundredths: 50 ms, five ticks. A start that waits counts as one
	// that is about to play.
	EXPECT_EQ(0, rig.command({20, 5, 8, 2}));
	EXPECT_EQ(2, rig.engine->getSoundStatus(2));
	ticks(4);
	EXPECT_EQ(2, rig.engine->getSoundStatus(2));
	ticks(1);
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));

	// Four slots: a fifth command is dropped.
	for (int sound = 3; sound <= 7; sound++)
		EXPECT_EQ(0, rig.command({20, 100, 8, sound}));
	for (int sound = 3; sound <= 6; sound++)
		EXPECT_EQ(2, rig.engine->getSoundStatus(sound)) << "sound " << sound;
	EXPECT_EQ(0, rig.engine->getSoundStatus(7));
	// While paused no time passes.
	rig.engine->pause(true);
	ticks(200);
	EXPECT_EQ(2, rig.engine->getSoundStatus(3));
	rig.engine->pause(false);
	ticks(100);
	EXPECT_EQ(0, rig.engine->getSoundStatus(3));
}

TEST(KlermIMuse, ADeferredCommandThatDefersAnotherHoldsItsSlotWhileItRuns) {
	// A deferred command keeps its slot until it has run: one that defers
	// another while the other three slots are taken finds no free slot.
	Rig rig;
	rig.add(9, rol(songOf({72})));
	EXPECT_EQ(0, rig.command({20, 1, 20, 5, 8, 9}));
	for (int sound = 3; sound <= 5; sound++)
		EXPECT_EQ(0, rig.command({20, 100, 8, sound}));
	for (int i = 0; i < 11; i++)
		rig.engine->on_timer(rig.midi);
	EXPECT_EQ(0, rig.engine->getSoundStatus(9));
}

TEST(KlermIMuse, TriggersStopTheSoundTheyWillStartAndTheOldestMakesWay) {
	Rig rig(Klerm::GID_SAMNMAX);
	rig.add(1, rol(songOf({60, 61, 62, 63})));
	rig.add(2, rol(songOf({70, 71, 72, 73})));
	rig.engine->startSound(1);
	rig.engine->startSound(2);
	ASSERT_EQ(1, rig.engine->getSoundStatus(2));
	// Armed to start sound 2 while both play: sound 2 stops now, to start
	// again from the trigger.
	EXPECT_EQ(0, rig.command({17, 1, 0, 5, 8, 2}));
	EXPECT_EQ(0, rig.engine->getSoundStatus(2));
	// The same id, sound and command takes the same slot again.
	EXPECT_EQ(0, rig.command({17, 1, 0, 5, 8, 2}));
	EXPECT_EQ(1, rig.command({18, 1, 0, -1}));

	// Sixteen slots; the seventeenth trigger takes the oldest one's place.
	for (int id = 6; id <= 21; id++)
		EXPECT_EQ(0, rig.command({17, 1, 0, id, 9, 1}));
	EXPECT_EQ(16, rig.command({18, 1, 0, -1}));
	EXPECT_EQ(0, rig.command({18, 1, 0, 5}));
	EXPECT_EQ(1, rig.command({18, 1, 0, 6}));
	EXPECT_EQ(1, rig.command({18, 1, 0, 21}));
	// Clearing by id, then every trigger of every sound.
	EXPECT_EQ(0, rig.command({19, 1, 0, 21}));
	EXPECT_EQ(-1, rig.command({19, 1, 0, 21}));
	EXPECT_EQ(15, rig.command({18, 1, 0, -1}));
	EXPECT_EQ(0, rig.command({19, -1, 0, -1}));
	EXPECT_EQ(0, rig.command({18, 1, 0, -1}));
	EXPECT_EQ(-1, rig.command({19, -1, 0, -1}));
	// With its triggers gone, stopping sound 1 starts nothing.
	rig.engine->stopSound(1);
	EXPECT_EQ(0, rig.engine->getSoundStatus(2));
}

TEST(KlermIMuse, ATriggerArmedWithIdZeroIsNotCountedButRunsWhenItsSoundStops) {
	Rig rig(Klerm::GID_SAMNMAX);
	rig.add(1, rol(songOf({60, 61, 62, 63})));
	rig.add(2, rol(songOf({70, 71, 72, 73})));
	rig.engine->startSound(1);
	EXPECT_EQ(0, rig.command({17, 1, 0, 0, 8, 2}));
	EXPECT_EQ(0, rig.command({18, 1, 0, -1})) << "only triggers with an id are counted";
	EXPECT_EQ(0, rig.engine->getSoundStatus(2));
	// Stopping a sound runs all its triggers, whatever their ids.
	rig.engine->stopSound(1);
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));
}

TEST(KlermIMuse, PropertiesOutsideTheirRangeKeepTheOldValue) {
	Rig rig;
	for (int sound = 1; sound <= 9; sound++)
		rig.add(sound, rol(songOf({(byte)(60 + sound)})));
	const struct {
		uint32 value;
		int tempo;
	} tempos[] = {{49, 100}, {201, 100}, {50, 50}, {200, 200}, {0, 200}};
	for (const auto &t : tempos) {
		rig.engine->property(Klerm::IMuse::PROP_TEMPO_BASE, t.value);
		EXPECT_EQ(t.tempo, rig.engine->tempoFactor()) << "tempo " << t.value;
	}

	// Limits of 0 and 9 are refused: all eight players stay usable.
	rig.engine->property(Klerm::IMuse::PROP_LIMIT_PLAYERS, 0);
	rig.engine->property(Klerm::IMuse::PROP_LIMIT_PLAYERS, 9);
	for (int sound = 1; sound <= 8; sound++)
		rig.engine->startSound(sound);
	for (int sound = 1; sound <= 8; sound++)
		EXPECT_EQ(1, rig.engine->getSoundStatus(sound)) << "sound " << sound;
	// A ninth of the same priority is denied.
	rig.engine->startSound(9);
	EXPECT_EQ(0, rig.engine->getSoundStatus(9));
	rig.engine->stopAllSounds();

	// Two players; the third sound is denied until players may be
	// recycled, and then takes the first player.
	rig.engine->property(Klerm::IMuse::PROP_LIMIT_PLAYERS, 2);
	for (int sound = 1; sound <= 3; sound++)
		rig.engine->startSound(sound);
	EXPECT_EQ(1, rig.engine->getSoundStatus(1));
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));
	EXPECT_EQ(0, rig.engine->getSoundStatus(3));
	rig.engine->property(Klerm::IMuse::PROP_RECYCLE_PLAYERS, 1);
	rig.engine->startSound(3);
	EXPECT_EQ(0, rig.engine->getSoundStatus(1));
	EXPECT_EQ(1, rig.engine->getSoundStatus(3));
}

// Every public operation holds the engine's lock for its whole run, named
// after it; the queue's clearing runs under a lock already held and takes
// none.
TEST(KlermIMuse, EachPublicOperationTakesTheLockUnderItsOwnName) {
	Rig rig;
	rig.add(1, rol(songOf({60})));
	byte *table[4] = {};
	const struct {
		const char *label;
		std::function<void()> call;
	} cases[] = {
		{"setMusicVolume", [&] { rig.engine->setMusicVolume(100); }},
		{"startSound", [&] { rig.engine->startSound(1); }},
		{"getSoundStatus", [&] { rig.engine->getSoundStatus(1); }},
		{"get_sound_active", [&] { rig.engine->get_sound_active(1); }},
		{"getMusicTimer", [&] { rig.engine->getMusicTimer(); }},
		{"on_timer", [&] { rig.engine->on_timer(rig.midi); }},
		{"pause", [&] { rig.engine->pause(true); }},
		{"doCommand", [&] { rig.command({7}); }},
		{"property", [&] { rig.engine->property(Klerm::IMuse::PROP_RECYCLE_PLAYERS, 0); }},
		{"property", [&] { rig.engine->addSysexHandler(0x7D, &Klerm::sysexHandler); }},
		{"save_or_load", [&] { savedSong(rig); }},
		{"stopSound", [&] { rig.engine->stopSound(1); }},
		{"stopAllSounds", [&] { rig.engine->stopAllSounds(); }},
		{"setBase", [&] { rig.engine->setBase(table, 4); }},
		{"terminate", [&] { rig.engine->terminate(); }},
	};
	const int level = gDebugLevel;
	for (const auto &c : cases) {
		gDebugLevel = 6;
		testing::internal::CaptureStdout();
		c.call();
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		EXPECT_NE(std::string::npos, out.find(std::string("Locking mutex IMuseInternal::") + c.label + "()\n"))
			<< c.label << ": " << out;
	}
	gDebugLevel = 6;
	testing::internal::CaptureStdout();
	rig.engine->clearQueue();
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	EXPECT_EQ("", out);
}

namespace {

// A SysEx payload: command, channel byte, then the values as nibble pairs.
std::vector<byte> nibbleMessage(byte command, byte channel, const std::vector<byte> &values) {
	std::vector<byte> m = {command, channel};
	for (byte v : values) {
		m.push_back(v >> 4);
		m.push_back(v & 0x0F);
	}
	return m;
}

void sendSysEx(Klerm::Player *p, const std::vector<byte> &payload) {
	Klerm::sysexHandler(p, payload.data(), (uint16)(payload.size() - 1));
}

} // End of anonymous namespace

TEST(KlermIMuse, HookedPartChangesApplyOnlyUnderTheirHook) {
	Rig rig;
	// General MIDI programs reach the device unmapped.
	rig.add(1, midiDeviceBlock("GMD ", songOf({60, 61, 62, 63})));
	rig.engine->startSound(1);
	rig.run(1);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	Klerm::Part *part = p->getPart(0);
	ASSERT_TRUE(part);

	// Volume under hook 5 of channel 0: another hook changes nothing, the
	// armed one applies once and is spent, hook 0 always applies.
	p->setHook(3, 5, 0);
	sendSysEx(p, nibbleMessage(0x33, 0x00, {6, 40}));
	EXPECT_EQ(127, part->_vol);
	sendSysEx(p, nibbleMessage(0x33, 0x00, {5, 40}));
	EXPECT_EQ(40, part->_vol);
	EXPECT_EQ(0, p->queryHook(21, 0));
	sendSysEx(p, nibbleMessage(0x33, 0x00, {5, 50}));
	EXPECT_EQ(40, part->_vol);
	sendSysEx(p, nibbleMessage(0x33, 0x00, {0, 50}));
	EXPECT_EQ(50, part->_vol);
	// A hook of 128 and above stays armed.
	p->setHook(3, 0x90, 0);
	sendSysEx(p, nibbleMessage(0x33, 0x00, {0x90, 60}));
	EXPECT_EQ(60, part->_vol);
	EXPECT_EQ(0x90, p->queryHook(21, 0));

	// Part transpose: relative steps fold into an octave either side;
	// values past two octaves are ignored.
	sendSysEx(p, nibbleMessage(0x35, 0x00, {0, 0, 5}));
	EXPECT_EQ(5, part->_transpose);
	sendSysEx(p, nibbleMessage(0x35, 0x00, {0, 1, 6}));
	EXPECT_EQ(-1, part->_transpose);
	sendSysEx(p, nibbleMessage(0x35, 0x00, {0, 0, 30}));
	EXPECT_EQ(-1, part->_transpose);
	sendSysEx(p, nibbleMessage(0x35, 0x00, {0, 1, (byte)-10}));
	EXPECT_EQ(1, part->_transpose);

	// The player's transpose under its own hook.
	p->setHook(1, 7, 0);
	sendSysEx(p, nibbleMessage(0x31, 0x00, {8, 0, 3}));
	EXPECT_EQ(0, p->getParam(3, 0));
	sendSysEx(p, nibbleMessage(0x31, 0x00, {7, 0, 3}));
	EXPECT_EQ(3, p->getParam(3, 0));

	// A program from two nibbles reaches the part's channel.
	sendSysEx(p, {0x60, 0x00, 0, 0, 0x02, 0x0A});
	EXPECT_EQ(42, rig.midi->programs().back());
	// On and off.
	sendSysEx(p, nibbleMessage(0x32, 0x00, {0, 0}));
	EXPECT_FALSE(part->_on);
	sendSysEx(p, nibbleMessage(0x32, 0x00, {0, 1}));
	EXPECT_TRUE(part->_on);

	// A loop of two from beat 3 back to beat 1, then none.
	std::vector<byte> loop = {0x50, 0x00};
	for (uint16 v : {2, 1, 0, 3, 0}) {
		for (byte b : {(byte)(v >> 8), (byte)(v & 0xFF)}) {
			loop.push_back(b >> 4);
			loop.push_back(b & 0x0F);
		}
	}
	sendSysEx(p, loop);
	EXPECT_EQ(2, rig.command({0x113, 1, 9}));
	sendSysEx(p, {0x51, 0x00});
	EXPECT_EQ(0, rig.command({0x113, 1, 9}));
}

TEST(KlermIMuse, AMarkerMessageOfSeveralIdsReleasesEachInTurn) {
	Rig rig;
	rig.add(1, rol(songOf({60, 61, 62, 63})));
	rig.engine->startSound(1);
	rig.run(1);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	for (int marker = 1; marker <= 3; marker++) {
		EXPECT_EQ(0, rig.command({0x10E, 1, marker}));
		EXPECT_EQ(0, rig.command({0x10F, 0x102, 1, 10 * marker}));
		EXPECT_EQ(0, rig.command({0x10F, -1}));
	}
	EXPECT_EQ(3, rig.command({0x117, 0}));
	// Markers 1 and 2 of one message: their two volumes in turn.
	sendSysEx(p, {0x40, 0x00, 1, 2});
	EXPECT_EQ(20, rig.command({0x113, 1, 1}));
	EXPECT_EQ(1, rig.command({0x117, 0}));
	EXPECT_EQ(3, rig.command({0x117, 2}));
	sendSysEx(p, {0x40, 0x00, 9, 3});
	EXPECT_EQ(30, rig.command({0x113, 1, 1}));
	EXPECT_EQ(0, rig.command({0x117, 0}));
}

TEST(KlermIMuse, TheTriggerGamesJumpMessageCountsMeasuresFromOne) {
	Rig rig(Klerm::GID_SAMNMAX);
	rig.add(1, rol(songOf({60, 61, 62, 63, 64, 65, 66, 67, 68})));
	rig.engine->startSound(1);
	rig.run(1);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	// Track 1, measure 2, beat 1 of it: beat (2 - 1) * 4 + 1 = 5.
	const std::vector<byte> jump = {0x01, 0x00, 1, 0, 2, 1, 0, 0};
	Klerm::sysexHandlerTriggers(p, jump.data(), (uint16)(jump.size() - 1));
	EXPECT_EQ(5, p->getBeatIndex());
	// A trigger event that no trigger holds does nothing; one that is held
	// runs its command.
	rig.add(2, rol(songOf({72})));
	EXPECT_EQ(0, rig.command({17, 1, 0, 4, 8, 2}));
	const std::vector<byte> other = {0x00, 0x03};
	Klerm::sysexHandlerTriggers(p, other.data(), (uint16)(other.size() - 1));
	EXPECT_EQ(0, rig.engine->getSoundStatus(2));
	const std::vector<byte> held = {0x00, 0x04};
	Klerm::sysexHandlerTriggers(p, held.data(), (uint16)(held.size() - 1));
	EXPECT_EQ(1, rig.engine->getSoundStatus(2));
	EXPECT_EQ(0, rig.command({18, 1, 0, -1}));
}

TEST(KlermIMuse, TheRoEndMarkLoopsAndOtherMetaBytesAreSkipped) {
	RecordingMidiDriver driver;
	std::unique_ptr<MidiParser> ro(Klerm::createRoParser());
	ro->setMidiDriver(&driver);
	ro->setTimerRate(10000);
	// A note of 12 ticks (50 ms), a bogus meta byte, then the end mark.
	std::vector<byte> data = {'R', 'O', 0x90, 0x3C, 0x40, 0xF0, 12, 0x80, 0x3C, 0x00, 0xF5, 0xFF};
	ASSERT_TRUE(ro->loadMusic(data.data(), (uint32)data.size()));
	runParser(*ro, driver, 30);
	// The song went round: more than one note, each ended.
	EXPECT_GE(driver.noteOns(), 2);
}

TEST(KlermIMuse, AEuphonySongWithoutAssignmentsStartsWithItsFirstNote) {
	ByteWriter w;
	w.tag("SO").fill(0, 14).u8(0).u8(0);
	std::vector<byte> on(32, 0), channel(32, 16), zero(32, 0);
	on[0] = 1;
	w.raw(on).raw(channel).raw(zero).raw(zero).fill(0, 8);
	w.fill(0xFF, 6).fill(0, 5).u8(120).fill(0, 2);
	w.u8(0x93).u8(0).u8(0).u8(0).u8(64).u8(90).u8(0).u8(12).u8(0).fill(0, 3);
	w.u8(0xFD).fill(0, 5);
	RecordingMidiDriver driver;
	std::vector<byte> data = w.bytes();
	ASSERT_TRUE(playEuphony(data, driver, 5));
	ASSERT_FALSE(driver._messages.empty());
	// Channel 16 of the track: the status byte's own channel.
	EXPECT_EQ(0x93, driver._messages[0].status());
	EXPECT_EQ(64, driver._messages[0].data1());
	EXPECT_EQ(90, driver._messages[0].data2());
}

TEST(KlermIMuse, WithEveryPartTakenByHigherPrioritiesASongPlaysWithoutTheChannel) {
	Rig rig;
	// Songs that hold all sixteen channels.
	std::vector<MidiEvent> events;
	for (byte ch = 0; ch < 16; ch++) {
		events.push_back({0, {(byte)(0xC0 | ch), 1}});
		events.push_back({0, {(byte)(0x90 | ch), 60, 100}});
	}
	events.push_back({1920, {0x80, 60, 0}});
	rig.add(1, rol(smfFile(events)));
	rig.add(2, rol(smfFile(events)));
	rig.add(3, rol(songOf({72, 73})));
	auto ticks = [&](int n) {
		for (int i = 0; i < n; i++)
			rig.engine->on_timer(rig.midi);
	};
	rig.engine->startSound(1);
	rig.engine->startSound(2);
	ticks(2);
	ASSERT_TRUE(rig.engine->findActivePlayer(2)->getActivePart(15));
	// Both above the new song's priority of 128.
	EXPECT_EQ(0, rig.command({0x101, 1, 200}));
	EXPECT_EQ(0, rig.command({0x101, 2, 200}));
	rig.engine->startSound(3);
	ticks(2);
	Klerm::Player *third = rig.engine->findActivePlayer(3);
	ASSERT_TRUE(third);
	EXPECT_EQ(nullptr, third->getActivePart(0));
	EXPECT_EQ(1, rig.engine->getSoundStatus(3));
	// Once one song is below it, the new song takes a part of that one.
	EXPECT_EQ(0, rig.command({0x101, 1, 100}));
	Klerm::Part *part = third->getPart(0);
	ASSERT_TRUE(part);
	EXPECT_EQ(third, part->_player);
	auto parts = [&](int sound) {
		int n = 0;
		for (Klerm::Part *q = rig.engine->findActivePlayer(sound)->getPartList(); q; q = q->_next)
			n++;
		return n;
	};
	EXPECT_EQ(15, parts(1));
	EXPECT_EQ(16, parts(2));
}

TEST(KlermIMuseDeathTest, MusicDataAndCommandsTheEngineCannotHandleStopTheGame) {
	struct Case {
		const char *what;
		std::function<void(Rig &, Klerm::Player *)> run;
		const char *message;
	};
	const Case cases[] = {
		{"engine command", [](Rig &r, Klerm::Player *) { r.command({99, 1, 2}); },
		 "doCommand\\(99 \\[0/99\\], 1, 2, 0, 0, 0, 0, 0\\) unsupported"},
		{"player command", [](Rig &r, Klerm::Player *) { r.command({0x111, 1}); },
		 "doCommand\\(273 \\[1/17\\], 1, 0, 0, 0, 0, 0, 0\\) unsupported"},
		// Past the player commands' bits, even for a sound without a player.
		{"player command 40", [](Rig &r, Klerm::Player *) { r.command({0x128, 9}); },
		 "doCommand\\(296 \\[1/40\\], 9, 0, 0, 0, 0, 0, 0\\) unsupported"},
		{"sub-command", [](Rig &r, Klerm::Player *) { r.command({12, 1, 0, 7, 50}); },
		 "IMuseInternal::doCommand\\(12\\) unsupported sub-command 7"},
		{"SysEx", [](Rig &, Klerm::Player *p) { sendSysEx(p, {0x77, 0x00}); }, "Unknown SysEx command 119"},
		{"controller", [](Rig &, Klerm::Player *p) { p->send(0xB0 | (5 << 8)); },
		 "Player::send\\(\\): Invalid control change 5"},
		{"status", [](Rig &, Klerm::Player *p) { p->send(0x40); }, "Player::send\\(\\): Invalid command 64"},
		{"bank", [](Rig &, Klerm::Player *p) { p->getPart(0)->setInstrumentBank(0x105); },
		 "Non-zero instrument bank selection"},
		{"music type",
		 [](Rig &r, Klerm::Player *) {
			 r.add(9, midiDeviceBlock("XYZW", songOf({60})));
			 r.engine->startSound(9);
		 },
		 "Unknown music type: 'XYZW'"},
		{"RO header",
		 [](Rig &, Klerm::Player *) {
			 std::vector<byte> data = {'X', 'Y', 0x00};
			 std::unique_ptr<MidiParser> ro(Klerm::createRoParser());
			 ro->loadMusic(data.data(), (uint32)data.size());
		 },
		 "'RO' header expected but found 'XY' instead"},
	};
	for (const Case &c : cases) {
		EXPECT_DEATH(
		    {
			    Rig rig;
			    rig.add(1, rol(songOf({60, 61})));
			    rig.engine->startSound(1);
			    c.run(rig, rig.engine->findActivePlayer(1));
		    },
		    c.message)
		    << c.what;
	}
}

namespace {

// A channel that keeps what an instrument sends it: programs as one byte,
// custom instruments as their type tag and 30 bytes.
class SentInstrument : public MidiChannel {
public:
	std::vector<byte> sent;
	MidiDriver *getDriver() override { return nullptr; }
	byte getNumber() override { return 1; }
	void release() override {}
	void send(uint32) override {}
	void noteOff(byte) override {}
	void noteOn(byte, byte) override {}
	void programChange(byte program) override { sent.push_back(program); }
	void pitchBend(int16) override {}
	void controlChange(byte, byte) override {}
	void setPitchBendRange(byte) override {}
	void setCustomInstrument(uint32 type, const byte *data) override {
		for (int shift = 24; shift >= 0; shift -= 8)
			sent.push_back((byte)(type >> shift));
		sent.insert(sent.end(), data, data + Klerm::Instrument::kAdlibSize);
	}
};

} // End of anonymous namespace

TEST(KlermIMuse, EachKindOfInstrumentComesBackFromASaveAsItWasSent) {
	TestSystem system;
	Klerm::Instrument::setNativeMT32(false);
	std::vector<byte> adlib(30);
	for (size_t i = 0; i < adlib.size(); i++)
		adlib[i] = (byte)(i * 7 + 1);
	std::vector<byte> timbre(254, 0);
	timbre[0] = 0x41;
	memcpy(&timbre[7], "rumble    ", 10);
	const struct {
		const char *what;
		std::function<void(Klerm::Instrument &)> set;
		byte type;
	} cases[] = {
		{"program", [](Klerm::Instrument &i) { i.setProgram(21, false); }, Klerm::Instrument::itProgram},
		{"MT-32 program", [](Klerm::Instrument &i) { i.setProgram(5, true); }, Klerm::Instrument::itProgram},
		{"AdLib", [&](Klerm::Instrument &i) { i.setAdlib(adlib.data()); }, Klerm::Instrument::itAdlib},
		{"Roland", [&](Klerm::Instrument &i) { i.setRoland(timbre.data()); }, Klerm::Instrument::itRoland},
		{"none", [](Klerm::Instrument &i) { i.clear(); }, Klerm::Instrument::itNone},
	};
	for (const auto &c : cases) {
		Klerm::Instrument original;
		c.set(original);
		Klerm::MemoryWriteStream out;
		{
			Klerm::Serializer s(0, &out, Klerm::CURRENT_VER);
			EXPECT_TRUE(original.saveOrLoad(&s)) << c.what;
		}
		Klerm::Instrument loaded;
		loaded.setProgram(99, false);
		Common::MemoryReadStream in(out.data(), out.size());
		Klerm::Serializer s(&in, 0, Klerm::CURRENT_VER);
		EXPECT_TRUE(loaded.saveOrLoad(&s)) << c.what;
		EXPECT_EQ(c.type, loaded.getType()) << c.what;
		EXPECT_EQ(original.isValid(), loaded.isValid()) << c.what;
		// Both send the same to a channel.
		SentInstrument a, b;
		original.send(&a);
		loaded.send(&b);
		EXPECT_EQ(c.type == Klerm::Instrument::itNone, a.sent.empty()) << c.what;
		EXPECT_EQ(a.sent, b.sent) << c.what;
	}
}

TEST(KlermIMuse, TheSoundTypeTestsAnswerFromTheTagOfABlockTooShortForTheOtherTests) {
	// Only the "MIDI" tag's "HS" test reads ten bytes and only the "SO" test
	// six: a block with a known tag is told by its tag whatever its length.
	struct Case {
		std::vector<byte> data;
		bool midi, mt32;
	};
	const Case cases[] = {
		{{'A', 'M', 'I', ' '}, true, true},       {{'R', 'O', 'L', ' ', 0}, true, true},
		{{'M', 'A', 'C', ' ', 0, 0, 0, 0}, true, true}, {{'G', 'M', 'D', ' '}, true, false},
		{{'R', 'O', 0, 0, 0}, true, true},        {{'A', 'D', 'L', ' '}, false, false},
	};
	Rig rig;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		rig.add((int)i + 1, cases[i].data);
		EXPECT_EQ(cases[i].midi, rig.engine->isMidiSound((int)i + 1)) << "case " << i;
		EXPECT_EQ(cases[i].mt32, rig.engine->isMt32Sound((int)i + 1)) << "case " << i;
	}
}

TEST(KlermIMuse, AJumpToBeatZeroFailsAndTheSongStaysWhereItWas) {
	// Beat 0 lies before the song's start: the jump is refused, unlike a
	// scan, which takes beat 0 as beat 1.
	Rig rig;
	rig.add(1, rol(songOf({60, 61, 62, 63})));
	rig.engine->startSound(1);
	rig.run(1);
	Klerm::Player *p = rig.engine->findActivePlayer(1);
	ASSERT_TRUE(p);
	ASSERT_TRUE(p->jump(0, 3, 0));
	EXPECT_FALSE(p->jump(0, 0, 0));
	EXPECT_EQ(3, p->getBeatIndex());
}
