/*
 * Drives the tracks from a timer. Unless paused, callback() moves a live track's fade on, then
 * either queues a period of its sound on the feed stream or gives its external stream to the
 * mixer; switchToNextRegion() picks what is read once a region runs out. Stopping takes two steps:
 * stopRequested is set first, a later run turns it into readyToRelease, and from then on the
 * callback leaves the track alone. The mutex keeps the timer and the game's calls apart. Loading a
 * save reopens the sounds and starts new streams for them.
 */
#include "engines/klerm/imuse_digi/dimuse.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/timer.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "sound/audiostream.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

IMuseDigital::Track::Track() : trackId(0) {
	clear();
}

// Only overwrites the fields: streams and sound handles are not freed, so a playing track must go
// through releaseTrack first. The slot number survives because switchToNextRegion tells fade
// tracks from play tracks by it.
void IMuseDigital::Track::clear() {
	const int32 id = trackId;
	pan = 64;
	// Volumes and fade steps are in thousandths of a mixer unit, so 127000 plays at 127 and a slow
	// fade can move by less than one unit a run.
	volume = fadeTarget = fadeStep = fadeDelay = 0;
	fading = false;
	soundId = -1;
	memset(soundName, 0, sizeof(soundName));
	inUse = stopRequested = readyToRelease = streamStarted = externalStream = compressedRegions = false;
	priority = regionPos = regionStart = 0;
	curRegionId = -1;
	curHookId = volGroupId = soundType = bytesPerSecond = carry12Bit = sampleFlags = 0;
	soundHandle = 0;
	mixerHandle = Audio::SoundHandle();
	feedStream = 0;
	inputStream = 0;
	trackId = id;
}

IMuseDigital::IMuseDigital(KlermEngine *vm, Audio::Mixer *mixer, int fps)
    : _timerFps(fps), _vm(vm), _mixer(mixer), _audioNameTable(0), _audioNameCount(0), _paused(false) {
	if (!_vm)
		error("Assertion failed _vm (engines/klerm/imuse_digi/dimuse, %d)", __LINE__);
	if (!_mixer)
		error("Assertion failed mixer (engines/klerm/imuse_digi/dimuse, %d)", __LINE__);
	_sound = new ImuseDigiSndMgr(_vm);
	resetState();
	for (int l = 0; l < kTracks; l++) {
		_track[l] = new Track();
		_track[l]->trackId = l;
	}
	// Installed last, since the callback may run at once and uses the tracks and _sound. The
	// interval is in microseconds: 10 runs a second give 100000.
	g_system->getTimerManager()->installTimerProc(timerProc, 1000000 / _timerFps, this);
}

IMuseDigital::~IMuseDigital() {
	// The timer goes first, so that no run can meet a track that is being deleted.
	g_system->getTimerManager()->removeTimerProc(timerProc);
	stopAllSounds();
	for (Track *t : _track)
		delete t;
	delete _sound;
	free(_audioNameTable);
}

void IMuseDigital::resetState() {
	_musicState = _musicSequence = _musicCuePoint = _pendingSequence = 0;
	memset(_attributes, 0, sizeof(_attributes));
}

// Tracks keep their own flag bits, separate from the mixer's. A value of 26 is 2 + 8 + 16 and
// becomes Bits16, Stereo and ReverseStereo.
byte IMuseDigital::toMixerFlags(int32 sampleFlags) {
	byte flags = 0;
	if (sampleFlags & kFlagUnsigned)
		flags |= Audio::Unsigned;
	if (sampleFlags & kFlag16Bits)
		flags |= Audio::Bits16;
	if (sampleFlags & kFlagLittleEndian)
		flags |= Audio::LittleEndian;
	if (sampleFlags & kFlagStereo)
		flags |= Audio::Stereo;
	if (sampleFlags & kFlagReverseStereo)
		flags |= Audio::ReverseStereo;
	return flags;
}

Audio::SoundType IMuseDigital::soundTypeOf(const Track *track) const {
	switch (track->volGroupId) {
	case kVoiceGroup:
		return Audio::Speech;
	case kSfxGroup:
		return Audio::SFX;
	case kMusicGroup:
		return Audio::Music;
	default:
		return Audio::Plain;
	}
}

// The stream starts out empty and the callback feeds it. sampleFlags must be set before this call,
// because the format is fixed when the stream is made.
void IMuseDigital::startFeedStream(Track *track, int rate) {
	const byte flags = toMixerFlags(track->sampleFlags);
	track->feedStream = Audio::makeAppendableAudioStream(rate, flags);
	_mixer->playInputStream(soundTypeOf(track), &track->mixerHandle, track->feedStream, -1, track->volume / 1000,
	                        balanceOf(track->pan), false, false, (flags & Audio::ReverseStereo) != 0);
	track->streamStarted = true;
}

// Reads compressedRegions, so that field must be set beforehand. Samples of 12 bits count as 16
// because they are unpacked before being queued: 22050 Hz in stereo gives 22050 * 2 * 2 = 88200
// bytes a second.
void IMuseDigital::setFormatFromSound(Track *track, int rate) {
	const int bits = _sound->getSampleBits(track->soundHandle);
	const int channels = _sound->getChannelCount(track->soundHandle);
	track->bytesPerSecond = rate * channels;
	track->sampleFlags = channels == 2 ? kFlagStereo | kFlagReverseStereo : 0;
	if (bits == 12 || bits == 16) {
		track->sampleFlags |= kFlag16Bits;
		track->bytesPerSecond *= 2;
	} else if (bits == 8) {
		track->sampleFlags |= kFlagUnsigned;
	}
	if (track->compressedRegions)
		track->sampleFlags |= kFlagLittleEndian;
}

void IMuseDigital::timerProc(void *refCon) {
	((IMuseDigital *)refCon)->callback();
}

// Only sets the flag that the callback tests; data already queued on the mixer is not touched.
void IMuseDigital::pause(bool paused) {
	_paused = paused;
}

void IMuseDigital::callback() {
	Common::StackLock lock(_mutex, "IMuseDigital::callback()");

	for (int l = 0; l < kTracks; l++) {
		Track *track = _track[l];
		if (!track->inUse || track->readyToRelease)
			continue;
		// Tested before the pause, so a stop can take effect while the game is paused.
		if (track->stopRequested) {
			track->readyToRelease = true;
			continue;
		}
		// Leaving before the fade and the reading keeps volumes and region positions where they
		// were, so playing resumes from the same point.
		if (_paused)
			return;

		// The step is added once per run and an overshoot is clamped to the target. From 5000 with
		// a step of -2000 and a target of 0, the volume goes 3000, 1000, then -1000 becomes 0.
		// Reaching 0 on the way down also requests the stop, so a fade to silence ends the track.
		if (track->fading) {
			if (track->fadeStep < 0) {
				if (track->volume > track->fadeTarget) {
					track->volume += track->fadeStep;
					if (track->volume < track->fadeTarget) {
						track->volume = track->fadeTarget;
						track->fading = false;
					}
					if (track->volume == 0)
						track->stopRequested = true;
				}
			} else if (track->fadeStep > 0) {
				if (track->volume < track->fadeTarget) {
					track->volume += track->fadeStep;
					if (track->volume > track->fadeTarget) {
						track->volume = track->fadeTarget;
						track->fading = false;
					}
				}
			}
			debugChannelMessage(kDebugIMuse, "Fade: sound(%d), Vol(%d)", track->soundId, track->volume / 1000);
		}

		const int8 balance = balanceOf(track->pan);
		const byte vol = (byte)(track->volume / 1000);

		if (track->feedStream) {
			// A new track has region -1; this first switch moves it to region 0, or to where a
			// jump on region 0 leads.
			if (track->curRegionId == -1) {
				switchToNextRegion(track);
				if (track->stopRequested)
					continue;
			}
			const int bits = _sound->getSampleBits(track->soundHandle);
			const int channels = _sound->getChannelCount(track->soundHandle);
			// One timer period of sound: 44100 bytes a second at 50 runs make 882 bytes. When the
			// stream has run dry the amount is doubled to build up a reserve again.
			int32 mixerSize = track->bytesPerSecond / _timerFps;
			if (track->feedStream->endOfData())
				mixerSize *= 2;
			// Rounded down to whole sample frames, 2 bytes for 16-bit mono and 4 for stereo; a
			// split frame would shift the bytes or swap the channels of everything after it.
			if (bits == 12 || bits == 16) {
				mixerSize &= channels == 1 ? ~1 : ~3;
			} else if (channels == 2) {
				mixerSize &= ~1;
			}
			if (mixerSize == 0)
				continue;

			// One pass reads from one region. When a region ends early, the next pass fills the
			// rest of the period from the following region, so no gap is heard between them.
			do {
				byte *data = 0;
				int32 result;
				if (bits == 12) {
					// mixerSize and regionPos count unpacked bytes, of which 4 come from 3 packed
					// ones. For 882 bytes, packedSize is 661, whole groups yield 880, and the
					// remaining 2 wait in carry12Bit for the next pass. A request of 884 gives 663
					// packed bytes and leaves no carry.
					mixerSize += track->carry12Bit;
					const int32 packedSize = mixerSize * 3 / 4;
					const int32 outputLength = (packedSize / 3) * 4;
					track->carry12Bit = mixerSize - outputLength;
					byte *packed = 0;
					const int32 got = _sound->getDataFromRegion(track->soundHandle, track->curRegionId, &packed,
					                                            track->regionPos * 3 / 4, packedSize);
					byte *unpacked = 0;
					result = BundleCodecs::unpack12BitSamples(packed, &unpacked, got);
					delete[] packed;
					// The unpacked samples come from malloc, while the buffers handled below are
					// released with delete[], so they are copied into one made with new[].
					data = new byte[MAX<int32>(result, 1)];
					memcpy(data, unpacked, result);
					free(unpacked);
				} else {
					result = _sound->getDataFromRegion(track->soundHandle, track->curRegionId, &data,
					                                   track->regionPos, mixerSize);
					if (bits == 16)
						result &= channels == 1 ? ~1 : ~3;
					else if (channels == 2)
						result &= ~1;
				}
				if (result > mixerSize)
					result = mixerSize;

				// A queued buffer is left to the stream; otherwise it is freed here. regionPos
				// moves only for data that was really queued.
				if (_mixer->isReady() && result > 0) {
					_mixer->setChannelVolume(track->mixerHandle, vol);
					_mixer->setChannelBalance(track->mixerHandle, balance);
					track->feedStream->queueBuffer(data, result);
					track->regionPos += result;
				} else {
					delete[] data;
				}

				if (_sound->reachedRegionEnd(track->soundHandle, track->curRegionId)) {
					switchToNextRegion(track);
					if (track->stopRequested)
						break;
				} else if (result <= 0) {
					// The data ends before its region does: the region ends here.
					switchToNextRegion(track);
					if (track->stopRequested)
						break;
				}
				mixerSize -= result;
				if (mixerSize < 0)
					error("Assertion failed mixer_size >= 0");
			} while (mixerSize);
		} else if (track->inputStream) {
			if (_mixer->isReady()) {
				// An external stream is started on the first run that finds the mixer ready. Later
				// runs only pass on volume and balance, which carries fades and panning to it.
				if (!track->streamStarted) {
					_mixer->playInputStream(soundTypeOf(track), &track->mixerHandle, track->inputStream, -1, vol,
					                        balance, false);
					track->streamStarted = true;
				} else {
					_mixer->setChannelVolume(track->mixerHandle, vol);
					_mixer->setChannelBalance(track->mixerHandle, balance);
				}
			}
		}
	}
}

// Moves the track to the following region, or to the target of a jump attached to that region.
// Running out of regions sets stopRequested, which callers must check before reading on.
void IMuseDigital::switchToNextRegion(Track *track) {
	if (!track)
		error("Assertion failed track");
	debugChannelMessage(kDebugIMuse, "switchToNextRegion(track:%d)", track->trackId);

	// A fade track only plays out the region it has; following jumps as well would let it go on
	// like a second copy of the music.
	if (track->trackId >= kMaxTracks) {
		track->stopRequested = true;
		debugChannelMessage(kDebugIMuse, "exit (fadetrack can't go next region) switchToNextRegion(trackId:%d)",
		                    track->trackId);
		return;
	}

	const int numRegions = _sound->getRegionCount(track->soundHandle);
	if (++track->curRegionId >= numRegions) {
		track->stopRequested = true;
		debugChannelMessage(kDebugIMuse, "exit (end of regions) switchToNextRegion(track:%d)", track->trackId);
		return;
	}

	ImuseDigiSndMgr::SoundDesc *soundHandle = track->soundHandle;
	// A jump for the track's current hook is preferred, and one for hook 0 is the fallback.
	int jumpId = _sound->getJumpIdByRegionAndHookId(soundHandle, track->curRegionId, track->curHookId);
	if (jumpId == -1)
		jumpId = _sound->getJumpIdByRegionAndHookId(soundHandle, track->curRegionId, 0);
	if (jumpId != -1) {
		const int region = _sound->getRegionIdByJumpId(soundHandle, jumpId);
		if (region == -1)
			error("Assertion failed region != -1");
		const int sampleHookId = _sound->getJumpHookId(soundHandle, jumpId);
		if (sampleHookId == -1)
			error("Assertion failed sampleHookId != -1");
		// Milliseconds to ticks of 1/60 second: 500 gives 30. Anything under 17 ms rounds to 0 and
		// jumps without a fade track.
		const int fadeDelay = (60 * _sound->getJumpFade(soundHandle, jumpId)) / 1000;
		bool take = false;
		// A jump with hook 0 is taken whenever it is reached. Any other needs the track's hook to
		// match, and the hook is then cleared so that one request causes one jump.
		if (sampleHookId == 0) {
			take = true;
		} else if (track->curHookId == sampleHookId) {
			take = true;
			track->curHookId = 0;
		}
		if (take) {
			if (fadeDelay) {
				// The clone is made before the track's region changes, and it may be null, in
				// which case the jump happens without the fade.
				Track *fadeTrack = cloneToFadeOutTrack(track, fadeDelay);
				if (fadeTrack) {
					fadeTrack->regionStart = _sound->getRegionOffset(fadeTrack->soundHandle, fadeTrack->curRegionId);
					fadeTrack->regionPos = 0;
				}
			}
			track->curRegionId = region;
			debugChannelMessage(kDebugIMuse, "switchToNextRegion-sound(%d) jump to region %d, curHookId: %d",
			                    track->soundId, track->curRegionId, track->curHookId);
		}
	}

	debugChannelMessage(kDebugIMuse, "switchToNextRegion-sound(%d) select region %d, curHookId: %d", track->soundId,
	                    track->curRegionId, track->curHookId);
	track->regionStart = _sound->getRegionOffset(soundHandle, track->curRegionId);
	track->regionPos = 0;
}

void IMuseDigital::startSound(int sound) {
	error("IMuseDigital::startSound(int) should be never called");
}

// Only marks the play tracks; fade tracks with the same sound are left to finish their fade.
void IMuseDigital::stopSound(int soundId) {
	Common::StackLock lock(_mutex, "IMuseDigital::stopSound()");
	debugChannelMessage(kDebugIMuse, "IMuseDigital::stopSound(%d)", soundId);
	for (int l = 0; l < kMaxTracks; l++) {
		Track *track = _track[l];
		if (track->inUse && track->soundId == soundId)
			track->stopRequested = true;
	}
}

// Releases the tracks directly instead of waiting for the callback to see a request.
void IMuseDigital::stopAllSounds() {
	Common::StackLock lock(_mutex, "IMuseDigital::stopAllSounds()");
	debug(0, "IMuseDigital::stopAllSounds");
	for (int l = 0; l < kTracks; l++) {
		Track *track = _track[l];
		if (track->inUse)
			releaseTrack(track);
	}
}

// Fade tracks are not looked at, so a sound that is only fading out counts as stopped. A fed track
// still counts as playing after a stop request, until the callback marks it ready for release.
int IMuseDigital::getSoundStatus(int soundId) {
	Common::StackLock lock(_mutex, "IMuseDigital::getSoundStatus()");
	debugChannelMessage(kDebugIMuse, "IMuseDigital::getSoundStatus(%d)", soundId);
	for (int l = 0; l < kMaxTracks; l++) {
		const Track *track = _track[l];
		if (track->soundId != soundId)
			continue;
		if (track->inputStream && _mixer->isSoundHandleActive(track->mixerHandle))
			return 1;
		if (track->feedStream && track->inUse && !track->readyToRelease)
			return 1;
	}
	return 0;
}

void IMuseDigital::saveOrLoad(Serializer *s) {
	Common::StackLock lock(_mutex, "IMuseDigital::saveOrLoad()");

	// The same calls write and read the save, so their order is the file format: moving one would
	// misread the fields after it.
	s->placeholder(3, sleInt32, 31, 42);
	s->sync(_musicState, sleInt32, 31);
	s->sync(_musicSequence, sleInt32, 31);
	s->sync(_musicCuePoint, sleInt32, 31);
	s->sync(_pendingSequence, sleInt32, 31);
	s->sync(_attributes, kAttributes, sleInt32, 31);

	for (int l = 0; l < kTracks; l++) {
		Track *track = _track[l];
		if (s->isLoading()) {
			// A track playing now goes before the saved one takes its slot.
			if (track->inUse)
				releaseTrack(track);
			// Handles, streams and readyToRelease are not in the save; clearing gives them defined
			// values before the saved fields come in.
			track->clear();
		}
		s->sync(track->pan, sleByte, 31);
		s->sync(track->volume, sleInt32, 31);
		s->sync(track->fadeTarget, sleInt32, 31);
		s->sync(track->fadeStep, sleInt32, 31);
		s->sync(track->fadeDelay, sleInt32, 31);
		s->sync(track->fading, sleByte, 31);
		s->sync(track->soundId, sleInt32, 31);
		s->syncBytes((byte *)track->soundName, sizeof(track->soundName), 31);
		s->sync(track->inUse, sleByte, 31);
		s->sync(track->stopRequested, sleByte, 31);
		s->sync(track->externalStream, sleByte, 31);
		s->sync(track->streamStarted, sleByte, 31);
		s->sync(track->priority, sleInt32, 31);
		s->sync(track->regionPos, sleInt32, 31);
		s->placeholder(1, sleInt32, 31, 31);
		s->sync(track->regionStart, sleInt32, 31);
		s->sync(track->curRegionId, sleInt32, 31);
		s->sync(track->curHookId, sleInt32, 31);
		s->sync(track->volGroupId, sleInt32, 31);
		s->sync(track->soundType, sleInt32, 31);
		s->sync(track->bytesPerSecond, sleInt32, 31);
		s->sync(track->carry12Bit, sleInt32, 31);
		s->sync(track->sampleFlags, sleInt32, 31);
		s->placeholder(2, sleInt32, 31, 42);
		s->sync(track->compressedRegions, sleByte, 45);
		if (s->isLoading())
			track->soundName[sizeof(track->soundName) - 1] = 0;
	}
	if (!s->isLoading() || s->failed())
		return;
	checkLoadedState();

	for (int l = 0; l < kTracks; l++) {
		Track *track = _track[l];
		if (!track->inUse)
			continue;
		track->readyToRelease = false;
		// Only frees the slot and forgets the streams. A sound already opened has to be released
		// before this is called.
		auto drop = [track]() {
			track->inUse = false;
			track->feedStream = 0;
			track->inputStream = 0;
		};
		// An external stream's data is not in the save, so it cannot be resumed; a track that was
		// stopping or had not entered a region has nothing to resume.
		if (track->stopRequested || track->externalStream || track->curRegionId == -1) {
			drop();
			continue;
		}
		// The save is the player's file: a kind of sound, a group or a
		// position that the reopening and reading below would trip over is
		// refused here rather than trusted.
		const bool sane = track->soundId >= 0 && (track->soundType == kResourceSound ||
		                                         (track->soundType == kBundleSound &&
		                                          (track->volGroupId == kVoiceGroup || track->volGroupId == kMusicGroup))) &&
		                  track->regionPos >= 0;
		if (!sane) {
			warning("IMuseDigital::saveOrLoad: track %d of the save holds no playable sound, dropped", l);
			drop();
			continue;
		}
		track->soundHandle = _sound->openSound(track->soundId, track->soundName, track->soundType, track->volGroupId, -1);
		if (!track->soundHandle) {
			warning("IMuseDigital::saveOrLoad: Can't open sound so will not be resumed, propably on diffrent CD");
			drop();
			continue;
		}
		// Checked after opening, since only the opened sound knows its number of regions.
		if (track->curRegionId >= _sound->getRegionCount(track->soundHandle)) {
			warning("IMuseDigital::saveOrLoad: track %d of the save lies past its sound's regions, dropped", l);
			_sound->releaseSound(track->soundHandle);
			track->soundHandle = 0;
			drop();
			continue;
		}
		// The saved flag is tested before it is replaced by that of the sound just opened. If
		// either says compressed, the region is played again from its start.
		if (track->compressedRegions)
			track->regionPos = 0;
		track->compressedRegions = _sound->hasCompressedRegions(track->soundHandle);
		if (track->compressedRegions)
			track->regionPos = 0;
		track->regionStart = _sound->getRegionOffset(track->soundHandle, track->curRegionId);
		const int bits = _sound->getSampleBits(track->soundHandle);
		const int freq = _sound->getSampleRate(track->soundHandle);
		const int channels = _sound->getChannelCount(track->soundHandle);
		if (bits != 8 && bits != 12 && bits != 16)
			error("IMuseDigital::saveOrLoad(): Can't handle %d bit samples", bits);
		if ((channels != 1 && channels != 2) || freq <= 0) {
			warning("IMuseDigital::saveOrLoad: sound %d has no playable format, dropped", track->soundId);
			_sound->releaseSound(track->soundHandle);
			track->soundHandle = 0;
			drop();
			continue;
		}
		// The format is taken from the opened sound, replacing the saved flags and byte rate, and
		// must be ready before the stream is made from it.
		setFormatFromSound(track, freq);
		track->inputStream = 0;
		startFeedStream(track, freq);
	}
}

} // End of namespace Klerm
