/*
 * Moves the sound of a movie's tracks into the engine mixer. Each slot pairs a track number with
 * the channel that gathers its samples and with the appendable stream that plays them. A track
 * gets its slot in addChannel(), and handleFrame() then hands on what the channel has ready,
 * opening the stream at the first call that finds the mixer ready. An id of -1 marks a slot as
 * free, even while its last stream is still being heard.
 */
#include "engines/klerm/smush/smush_mixer.h"

#include "common/debug.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/channel.h"
#include "sound/audiostream.h"

namespace Klerm {

SmushMixer::SmushMixer(Audio::Mixer *mixer) : _mixer(mixer) {
	for (Slot &s : _channels) {
		s.id = -1;
		s.chan = 0;
		s.stream = 0;
	}
}

SmushMixer::~SmushMixer() {
	for (Slot &s : _channels) {
		_mixer->stopHandle(s.handle);
		delete s.chan;
	}
}

SmushChannel *SmushMixer::findChannel(int32 track) {
	debugChannelMessage(kDebugSmush, "SmushMixer::findChannel(%d)", track);
	for (Slot &s : _channels)
		if (s.id == track)
			return s.chan;
	return 0;
}

void SmushMixer::addChannel(SmushChannel *c) {
	const int32 track = c->getTrackIdentifier();
	debugChannelMessage(kDebugSmush, "SmushMixer::addChannel(%d)", track);
	for (Slot &s : _channels)
		if (s.id == track)
			debugChannelMessage(kDebugSmush, "SmushMixer::addChannel(%d): channel already exists", track);
	for (Slot &s : _channels) {
		// A freed slot may still have its old stream playing out. It is passed over until that
		// handle falls silent, since a new stream would overwrite the handle of a sound still
		// playing.
		if ((!s.chan || s.id == -1) && !_mixer->isSoundHandleActive(s.handle)) {
			delete s.chan;
			s.id = track;
			s.chan = c;
			return;
		}
	}
	for (int i = 0; i < kChannels; i++)
		debugChannelMessage(kDebugSmush, "channel %d : %p(%d, %d)", i, (void *)_channels[i].chan,
		                    _channels[i].chan ? _channels[i].chan->getTrackIdentifier() : -1,
		                    _channels[i].chan ? _channels[i].chan->isTerminated() : 1);
	error("SmushMixer::addChannel(%d): no channel available", track);
}

// The stream is ended rather than stopped: finalize() says that no more buffers follow, and the
// mixer plays those already queued. The handle stays in the slot, because addChannel() asks it
// whether the slot is silent.
void SmushMixer::freeSlot(Slot &slot) {
	delete slot.chan;
	slot.chan = 0;
	slot.id = -1;
	if (slot.stream) {
		slot.stream->finalize();
		slot.stream = 0;
	}
}

void SmushMixer::handleFrame() {
	debugChannelMessage(kDebugSmush, "SmushMixer::handleFrame()");
	for (Slot &s : _channels) {
		if (s.id == -1)
			continue;
		if (s.chan->isTerminated()) {
			freeSlot(s);
			continue;
		}
		bool stereo, is16bit;
		int32 vol, pan;
		s.chan->getParameters(stereo, is16bit, vol, pan);
		const int32 size = s.chan->getAvailableSoundDataSize();
		byte *data = s.chan->getAvailableSoundData();
		byte flags = stereo ? Audio::Stereo : 0;
		flags |= is16bit ? Audio::Bits16 : Audio::Unsigned;
		if (_mixer->isReady()) {
			if (!s.stream) {
				s.stream = Audio::makeAppendableAudioStream(s.chan->getRate(), flags);
				_mixer->playInputStream(Audio::SFX, &s.handle, s.stream, -1, 255, 0, true, false, false);
			}
			_mixer->setChannelVolume(s.handle, (byte)vol);
			_mixer->setChannelBalance(s.handle, (int8)pan);
			// A frame that brings no samples has nothing to queue.
			if (data)
				s.stream->queueBuffer(data, size);
		} else {
			// The samples belong to the caller here. queueBuffer() takes them over, but with no
			// mixer ready they have to be freed.
			delete[] data;
		}
	}
}

void SmushMixer::flush() {
	debugChannelMessage(kDebugSmush, "SmushMixer::flush()");
	for (Slot &s : _channels) {
		if (s.id != -1 && s.stream && s.stream->endOfStream()) {
			_mixer->stopHandle(s.handle);
			delete s.chan;
			s.chan = 0;
			s.id = -1;
			s.stream = 0;
		}
	}
}

void SmushMixer::stop() {
	debugChannelMessage(kDebugSmush, "SmushMixer::stop()");
	for (Slot &s : _channels)
		if (s.id != -1)
			freeSlot(s);
}

} // End of namespace Klerm
