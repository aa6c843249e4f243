#ifndef KYRA_DETECTION_H
#define KYRA_DETECTION_H

#include "common/detector.h"
#include "engines/kyra/kyra.h"

struct EnginePluginRecord;

class MidiDriver;

namespace Kyra {

// A detection row: the common part, then what the engine receives.
struct KyraGameDescription {
	Common::DetectionEntry desc;
	GameVariantFlags flags;
};

EnginePluginRecord *registerPlugin();

// The engine's own rows, ended by a row without game id.
const KyraGameDescription *detectionTable();

// For tests: the rows recognised by releaseMd5 are recognised by
// fixtureMd5 instead; a null releaseMd5 gives every row its own back.
void setTestChecksum(const char *releaseMd5, const char *fixtureMd5);

// For tests that look into the sound operations: every engine made from now
// on plays through SoundNullDriver, whatever the platform and settings.
void setTestNullSound(bool on);

// For tests of the MIDI music through the plugin: engines made from now on
// take their MIDI device from factory (they own what it makes) instead of
// the configured one; null ends it.
void setTestMidiDriverFactory(MidiDriver *(*factory)());

} // End of namespace Kyra

#endif
