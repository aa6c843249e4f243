/*
 * Starts, adjusts, fades and frees sound tracks, and reports play positions and lip-sync shapes.
 * startSound takes a slot from allocSlot, among the first kMaxTracks tracks, and gives it a
 * caller's stream or a feed stream on an opened sound. Stopping has two steps: stopRequested marks
 * a track, and flushTracks frees it once readyToRelease is set and its sound has drained. A
 * fade-out plays on a copy at trackId + kMaxTracks, beyond the reach of the lookups by sound id.
 * Locked methods call one another, so _mutex must let one thread lock it again.
 */
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"
#include "sound/audiostream.h"

#include <string.h>

namespace Klerm {

namespace {

// One below kTopPriority, so a voice can push music out of a full set of tracks, but music cannot
// push out a voice.
const int kMusicPriority = 126;
const int kVoicePriority = 127;
// A priority no other sound takes over.
const int kTopPriority = 127;
// Lip-sync entries: a big-endian time in 16 ms units, width, height.
const int kLipSyncEntrySize = 4;
const int kLipSyncTimeUnitMs = 16;
// The actor to print for when no actor speaks.
const int kNoActor = 0xFF;

} // End of anonymous namespace

// Returns a slot index, or -1 if nothing may give way. A slot taken from another sound is still in
// use on return, so the caller must wait for its release before filling it.
int IMuseDigital::allocSlot(int priority) {
	for (int l = 0; l < kMaxTracks; l++)
		if (!_track[l]->inUse)
			return l;

	debugChannelMessage(kDebugIMuse, "IMuseDigital::allocSlot(): All slots are full");
	int lowest = -1;
	for (int l = 0; l < kMaxTracks; l++) {
		const Track *t = _track[l];
		// Passed over: tracks already stopping, tracks playing a caller's stream, and those at top
		// priority.
		if (t->stopRequested || t->inputStream || t->priority >= kTopPriority)
			continue;
		if (lowest == -1 || t->priority < _track[lowest]->priority)
			lowest = l;
	}
	// An equal priority is enough to take over. If the lowest candidate has 50, a request of 50 or
	// 64 gets its slot and one of 40 gets -1. Among equals the strict comparison above picks the
	// lowest index.
	if (lowest != -1 && _track[lowest]->priority <= priority) {
		_track[lowest]->stopRequested = true;
		debugChannelMessage(kDebugIMuse, "IMuseDigital::allocSlot(): Removed sound %d from track %d",
		                    _track[lowest]->soundId, lowest);
		return lowest;
	}
	debugChannelMessage(kDebugIMuse, "IMuseDigital::allocSlot(): Priority sound too low");
	return -1;
}

// Owns input from the call on: it is deleted here if no slot is found, otherwise when the track is
// released. Failure is not reported to the caller; the track just stays out of use.
void IMuseDigital::startSound(int soundId, const char *soundName, int soundType, int volGroupId,
                              Audio::AudioStream *input, int hookId, int volume, int priority) {
	debug(5, "IMuseDigital::startSound(%d)", soundId);
	const int l = allocSlot(priority);
	if (l == -1) {
		warning("IMuseDigital::startSound() Can't start sound - no free slots");
		delete input;
		return;
	}
	Track *track = _track[l];
	// The slot was just told to stop: wait until the timer run and the
	// release have freed it. A track that cannot drain (the sound is paused,
	// or its channel is gone) would hold the game here for ever, so it is
	// released at once, as stopping every sound does.
	while (track->inUse) {
		{
			// Held only for the check and the forced release. It must be given up before the delay
			// below, or work needing _mutex could not go on and the track would never drain.
			Common::StackLock lock(_mutex, "IMuseDigital::startSound()");
			const bool drains = !_paused && track->feedStream && _mixer->isSoundHandleActive(track->mixerHandle);
			if (!drains) {
				releaseTrack(track);
				break;
			}
		}
		flushTracks();
		if (!track->inUse)
			break;
		_vm->parseEvents();
		g_system->delayMillis(10);
	}

	track->clear();
	track->pan = 64;
	// Volumes are kept in thousandths, so 127 becomes 127000 and a fade can move by less than one
	// volume step per timer run.
	track->volume = volume * 1000;
	track->soundId = soundId;
	track->volGroupId = volGroupId;
	track->curHookId = hookId;
	track->priority = priority;
	track->curRegionId = -1;
	track->soundType = soundType;

	if (input) {
		track->externalStream = true;
		track->inputStream = input;
		track->streamStarted = false;
		// With no byte rate getPosInMs answers 0 for a caller's stream.
		track->bytesPerSecond = 0;
	} else {
		track->externalStream = false;
		// Longer names are cut. The last byte is not written here, so the closing zero relies on
		// clear() having left one.
		strncpy(track->soundName, soundName ? soundName : "", sizeof(track->soundName) - 1);
		track->soundHandle = _sound->openSound(soundId, track->soundName, soundType, volGroupId, -1);
		if (!track->soundHandle)
			return;
		track->compressedRegions = _sound->hasCompressedRegions(track->soundHandle);
		const int bits = _sound->getSampleBits(track->soundHandle);
		const int channels = _sound->getChannelCount(track->soundHandle);
		int freq = _sound->getSampleRate(track->soundHandle);

		if (soundId == kTalkSoundId && soundType == kBundleSound && _vm->_printActor != 0 &&
		    _vm->_printActor != kNoActor) {
			// The voice line takes the talking actor's speech settings.
			const Actor *a = _vm->derefActor(_vm->_printActor, "IMuseDigital::startSound");
			// A _speechFrequency of 256 keeps the rate; 128 turns 22050 into 11025. The product is
			// made in 64 bits so that it cannot overflow before the division.
			freq = (int)(((int64)freq * a->_speechFrequency) / 256);
			track->pan = (int8)a->_speechPan;
			track->volume = a->_speechVolume * 1000;
		}

		// The format comes from the game's data: one that cannot play is
		// refused here rather than stopping the game.
		const char *failed = 0;
		// Tested after the speech scaling, so a valid rate scaled out of range is refused too:
		// 44100 at a setting of 512 gives 88200.
		if (!(bits == 8 || bits == 12 || bits == 16))
			failed = "bits == 8 || bits == 12 || bits == 16";
		else if (!(channels == 1 || channels == 2))
			failed = "channels == 1 || channels == 2";
		else if (!(0 < freq && freq <= 65535))
			failed = "0 < freq && freq <= 65535";
		if (failed) {
			warning("Assertion failed %s (engines/klerm/imuse_digi/dimuse_track, %d)", failed, __LINE__);
			// The handle must be given back here, because flushTracks skips a track that is not in
			// use.
			_sound->releaseSound(track->soundHandle);
			track->soundHandle = 0;
			return;
		}
		setFormatFromSound(track, freq);
		track->inputStream = 0;
		startFeedStream(track, freq);
	}
	// Set last: the loops over the tracks pass over a slot not in use, so an early return above
	// leaves it free for the next sound.
	track->inUse = true;
}

// Frees a track at once, cutting off whatever is still queued, where flushTracks lets a feed
// stream drain. The channel is stopped before its stream is deleted, since the mixer reads from
// it. startSound calls this with _mutex held.
void IMuseDigital::releaseTrack(Track *track) {
	if (track->feedStream || track->inputStream)
		_mixer->stopHandle(track->mixerHandle);
	delete track->feedStream;
	delete track->inputStream;
	track->feedStream = 0;
	track->inputStream = 0;
	if (track->soundHandle)
		_sound->releaseSound(track->soundHandle);
	track->soundHandle = 0;
	track->inUse = false;
}

void IMuseDigital::startVoiceStream(int soundId, Audio::AudioStream *input) {
	debug(5, "startVoiceStream(%d)", soundId);
	startSound(soundId, "", 0, kVoiceGroup, input, 0, 127, kVoicePriority);
}

// The full volume given here is replaced by the actor's speech volume when soundId is kTalkSoundId
// and an actor is speaking.
void IMuseDigital::startVoiceBundle(int soundId, const char *soundName) {
	debug(5, "startVoiceBundle(%s)", soundName);
	startSound(soundId, soundName, kBundleSound, kVoiceGroup, 0, 0, 127, kVoicePriority);
}

void IMuseDigital::startSfx(int soundId, int priority) {
	debug(5, "startSfx(%d)", soundId);
	startSound(soundId, "", kResourceSound, kSfxGroup, 0, 0, 127, priority);
}

void IMuseDigital::startMusicResource(int soundId, int volume) {
	debug(5, "startMusicResource(%d)", soundId);
	startSound(soundId, "", kResourceSound, kMusicGroup, 0, 0, volume, kMusicPriority);
}

void IMuseDigital::startMusicBundle(const char *soundName, int soundId, int hookId, int volume) {
	debug(5, "startMusicBundle(%s)", soundName);
	startSound(soundId, soundName, kBundleSound, kMusicGroup, 0, hookId, volume, kMusicPriority);
}

// Takes no lock itself; getPosInMs calls it with _mutex held. Returns the first match, or 0, and
// does not count a sound that is already stopping.
IMuseDigital::Track *IMuseDigital::findPlaying(int soundId) {
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested)
			return t;
	}
	return 0;
}

void IMuseDigital::setPriority(int soundId, int priority) {
	Common::StackLock lock(_mutex, "IMuseDigital::setPriority()");
	if (!(priority >= 0 && priority <= 127))
		error("Assertion failed (priority >= 0) && (priority <= 127) (engines/klerm/imuse_digi/dimuse_track, %d)",
		      __LINE__);
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested)
			t->priority = priority;
	}
}

// Changes the current volume only: a fade set earlier keeps its target and step.
void IMuseDigital::setVolume(int soundId, int volume) {
	Common::StackLock lock(_mutex, "IMuseDigital::setVolume()");
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested)
			t->volume = volume * 1000;
	}
}

void IMuseDigital::setPan(int soundId, int pan) {
	Common::StackLock lock(_mutex, "IMuseDigital::setPan()");
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested)
			t->pan = (int8)pan;
	}
}

void IMuseDigital::selectVolumeGroup(int soundId, int volGroupId) {
	Common::StackLock lock(_mutex, "IMuseDigital::selectVolumeGroup()");
	debugChannelMessage(kDebugIMuse, "IMuseDigital::setGroupVolume(%d, %d)", soundId, volGroupId);
	if (!(volGroupId >= 1 && volGroupId <= 4))
		error("Assertion failed (volGroupId >= 1) && (volGroupId <= 4) (engines/klerm/imuse_digi/dimuse_track, %d)",
		      __LINE__);
	// Group 4 is stored as the music group, so the music lookups and fadeOutMusic find such a
	// track too.
	if (volGroupId == 4)
		volGroupId = kMusicGroup;
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested)
			t->volGroupId = volGroupId;
	}
}

void IMuseDigital::setHookId(int soundId, int hookId) {
	Common::StackLock lock(_mutex, "IMuseDigital::setHookId()");
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested)
			t->curHookId = hookId;
	}
}

void IMuseDigital::setFade(int soundId, int destVolume, int delay60HzTicks) {
	Common::StackLock lock(_mutex, "IMuseDigital::setFade()");
	// A delay of 0 leaves the volume untouched rather than jumping to the target, and keeps the
	// division below from dividing by zero.
	if (delay60HzTicks == 0)
		return;
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && t->soundId == soundId && !t->stopRequested) {
			t->fadeDelay = delay60HzTicks;
			t->fadeTarget = destVolume * 1000;
			// The change per timer run: the distance times the run's length in ms, over the fade's
			// length in ms. At 25 runs a second, going from 127000 to 0 in 60 ticks gives -127000
			// * 40 * 60 / 60000 = -5080, which arrives after 25 runs.
			t->fadeStep = (int32)(((int64)(t->fadeTarget - t->volume) * (1000 / _timerFps) * 60) /
			                      ((int64)delay60HzTicks * 1000));
			t->fading = true;
		}
	}
}

// Returns -1 when no music plays. With several music tracks the one in the highest slot wins, as
// the loop does not stop at a match.
int IMuseDigital::getCurMusicSoundId() {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurMusicSoundId()");
	int soundId = -1;
	for (int l = 0; l < kMaxTracks; l++) {
		const Track *t = _track[l];
		if (t->inUse && t->volGroupId == kMusicGroup && !t->stopRequested)
			soundId = t->soundId;
	}
	return soundId;
}

// The name lies inside the track, so the pointer is good only until that slot is filled again.
// Returns 0 without music.
const char *IMuseDigital::getCurMusicSoundName() {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurMusicSoundName()");
	const char *name = 0;
	for (int l = 0; l < kMaxTracks; l++) {
		const Track *t = _track[l];
		if (t->inUse && t->volGroupId == kMusicGroup && !t->stopRequested)
			name = t->soundName;
	}
	return name;
}

int32 IMuseDigital::getPosInMs(int soundId) {
	Common::StackLock lock(_mutex, "IMuseDigital::getPosInMs()");
	const Track *t = findPlaying(soundId);
	// Also covers rates below 200 bytes a second, which would make the divisor below 0.
	if (!t || t->bytesPerSecond / 200 == 0)
		return 0;
	// Bytes * 1000 / rate with both factors divided by 200. At 88200 bytes a second the divisor is
	// 441, and position 176400 gives 2000 ms.
	return (int32)(((int64)t->regionStart + t->regionPos) * 5 / (t->bytesPerSecond / 200));
}

int32 IMuseDigital::getCurMusicPosInMs() {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurMusicPosInMs()");
	const int soundId = getCurMusicSoundId();
	const int32 msPos = getPosInMs(soundId);
	debugChannelMessage(kDebugIMuse, "IMuseDigital::getCurMusicPosInMs(%d) = %d", soundId, msPos);
	return msPos;
}

// Leaves width and height as they were when no entry is found, so callers set them to 0 first.
void IMuseDigital::getLipSync(int soundId, int syncId, int32 msPos, int32 &width, int32 &height) {
	const int32 sync = msPos / kLipSyncTimeUnitMs;
	// Entry times have 16 bits, so no entry can match a later position.
	if (sync >= 65536)
		return;
	Common::StackLock lock(_mutex, "IMuseDigital::getLipSync()");
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (!(t->inUse && t->soundId == soundId && !t->stopRequested) || !t->soundHandle)
			continue;
		int32 size = 0;
		byte *data = 0;
		_sound->getSyncBlock(t->soundHandle, syncId, size, &data);
		const int32 entries = size / kLipSyncEntrySize;
		if (entries <= 0 || !data)
			continue;
		int32 n = 0;
		// Picks the last entry not later than sync, or the first entry if all are later. With
		// times 0, 10 and 20, a position of 240 ms gives sync 15: the search stops at 20 and steps
		// back to 10. Past the end, the last entry holds.
		while (n < entries && READ_BE_UINT16(data + n * kLipSyncEntrySize) < sync)
			n++;
		if (n == entries)
			n = entries - 1;
		if (READ_BE_UINT16(data + n * kLipSyncEntrySize) > sync && n > 0)
			n--;
		width = data[n * kLipSyncEntrySize + 2];
		height = data[n * kLipSyncEntrySize + 3];
		return;
	}
}

int32 IMuseDigital::getCurMusicLipSyncWidth(int syncId) {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurMusicLipSyncWidth()");
	const int soundId = getCurMusicSoundId();
	// Looks up the shape for 50 ms after the current position. The lock spans both calls, so the
	// position and the entry belong to the same state of the tracks.
	const int32 msPos = getPosInMs(soundId) + 50;
	int32 width = 0, height = 0;
	getLipSync(soundId, syncId, msPos, width, height);
	return width;
}

int32 IMuseDigital::getCurMusicLipSyncHeight(int syncId) {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurMusicLipSyncHeight()");
	const int soundId = getCurMusicSoundId();
	const int32 msPos = getPosInMs(soundId) + 50;
	int32 width = 0, height = 0;
	getLipSync(soundId, syncId, msPos, width, height);
	return height;
}

int32 IMuseDigital::getCurVoiceLipSyncWidth() {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurVoiceLipSyncWidth()");
	const int32 msPos = getPosInMs(kTalkSoundId) + 50;
	int32 width = 0, height = 0;
	getLipSync(kTalkSoundId, 0, msPos, width, height);
	return width;
}

int32 IMuseDigital::getCurVoiceLipSyncHeight() {
	Common::StackLock lock(_mutex, "IMuseDigital::getCurVoiceLipSyncHeight()");
	const int32 msPos = getPosInMs(kTalkSoundId) + 50;
	int32 width = 0, height = 0;
	getLipSync(kTalkSoundId, 0, msPos, width, height);
	return height;
}

// Copies a playing track to its partner slot and fades the copy to silence. The given track must
// come from the first kMaxTracks. Returns 0 if the partner is still busy with an earlier fade.
IMuseDigital::Track *IMuseDigital::cloneToFadeOutTrack(Track *track, int fadeDelay) {
	Common::StackLock lock(_mutex, "IMuseDigital::cloneToFadeOutTrack()");
	if (!track)
		error("Assertion failed track (engines/klerm/imuse_digi/dimuse_track, %d)", __LINE__);
	debug(0, "IMuseDigital::cloneToFadeOutTrack(%d, %d)", track->trackId, fadeDelay);
	Track *fadeTrack = _track[track->trackId + kMaxTracks];
	if (fadeTrack->inUse) {
		warning("IMuseDigital::cloneToFadeOutTrack: Not free fade track");
		return 0;
	}
	// Saved because the copy overwrites it, and trackId must go on matching the slot's index.
	const int32 fadeId = fadeTrack->trackId;
	*fadeTrack = *track;
	fadeTrack->trackId = fadeId;
	// The copied pointers still belong to the original track. They are cleared, and the sound is
	// opened again, so that each track releases only what it owns.
	fadeTrack->feedStream = 0;
	fadeTrack->inputStream = 0;
	fadeTrack->soundHandle = _sound->reopenSound(track->soundHandle);
	if (!fadeTrack->soundHandle)
		error("Assertion failed fadeTrack->soundHandle (engines/klerm/imuse_digi/dimuse_track, %d)", __LINE__);
	fadeTrack->fadeDelay = fadeDelay;
	fadeTrack->fadeTarget = 0;
	// Same formula as in setFade with a target of 0, so the step is negative. A delay of 0 counts
	// as one tick here.
	fadeTrack->fadeStep =
	    (int32)(((int64)(0 - fadeTrack->volume) * (1000 / _timerFps) * 60) / ((int64)MAX(fadeDelay, 1) * 1000));
	fadeTrack->fading = true;
	startFeedStream(fadeTrack, _sound->getSampleRate(fadeTrack->soundHandle));
	fadeTrack->inUse = true;
	return fadeTrack;
}

void IMuseDigital::fadeOutMusic(int fadeDelay) {
	Common::StackLock lock(_mutex, "IMuseDigital::fadeOutMusic()");
	debugChannelMessage(kDebugIMuse, "IMuseDigital::fadeOutMusic");
	for (int l = 0; l < kMaxTracks; l++) {
		Track *t = _track[l];
		if (t->inUse && !t->stopRequested && t->volGroupId == kMusicGroup) {
			// The copy must come before the stop request, or it would inherit stopRequested. If no
			// copy could be made, the music still stops, only without a fade.
			cloneToFadeOutTrack(t, fadeDelay);
			t->stopRequested = true;
		}
	}
}

void IMuseDigital::flushTracks() {
	Common::StackLock lock(_mutex, "IMuseDigital::flushTracks()");
	debugChannelMessage(kDebugIMuse, "flushTracks()");
	// Runs over all kTracks, so finished fade copies are freed as well.
	for (int l = 0; l < kTracks; l++) {
		Track *t = _track[l];
		if (!t->inUse || !t->readyToRelease)
			continue;
		if (t->feedStream) {
			// No more data will be queued, but what is queued still plays, so a track may need
			// several calls before it is freed.
			t->feedStream->finalize();
			// A channel the mixer no longer plays never drains.
			if (t->feedStream->endOfStream() || !_mixer->isSoundHandleActive(t->mixerHandle)) {
				_mixer->stopHandle(t->mixerHandle);
				delete t->feedStream;
				t->feedStream = 0;
				_sound->releaseSound(t->soundHandle);
				t->soundHandle = 0;
				t->inUse = false;
			}
		} else if (t->inputStream) {
			// A caller's stream is not drained: it is cut and deleted in the first call that finds
			// the track ready.
			_mixer->stopHandle(t->mixerHandle);
			delete t->inputStream;
			t->inputStream = 0;
			t->inUse = false;
		} else {
			t->inUse = false;
		}
	}
}

} // End of namespace Klerm
