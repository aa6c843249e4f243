/*
 * Plays the digitised effects of a game section out of that section's sound file, and speech from
 * one file per recorded text. switchSection loads the file and finds its tables; after that
 * startFx turns a script sound number into a driver sound and a volume for the current room, then
 * calls playSound or parks the effect in _fxQueue, which serviceFxQueue counts down. Effect
 * samples are played straight from _sectionData, so that buffer must outlive them, while speech is
 * copied for the mixer to free. _savedFx remembers the replayable effect of both channels for
 * replaySavedEffects. A null mixer is accepted and gives silence.
 */
#include "engines/sky/sound.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "sound/audiostream.h"

#include <stdlib.h>
#include <string.h>

namespace Sky {

// Static storage starts zeroed, so the four entries begin with count 0, which means free.
QueuedFx Sound::_fxQueue[Sound::kFxQueueSize];

// By script sound number 256 + row: the driver's sound, the flags (0x80:
// queued, the low 7 bits frames of delay; 0x20: replayed after a restore)
// and the rooms it plays in with its AdLib and MIDI volumes, ended by
// room 255 (a first entry 255: every room).
const FxEntry Sound::fxList[139] = {
	{ 5, 0x00, { { 0, 50, 100 }, { 255, 0, 0 } } },  // 256
	{ 6, 0x00, { { 0, 40, 40 }, { 255, 0, 0 } } },  // 257
	{ 17, 0x20, { { 1, 127, 127 }, { 255, 0, 0 } } },  // 258
	{ 5, 0x00, { { 255, 127, 127 } } },  // 259
	{ 19, 0x20, { { 255, 60, 60 } } },  // 260
	{ 10, 0x00, { { 255, 127, 127 } } },  // 261
	{ 20, 0x20, { { 255, 60, 60 } } },  // 262
	{ 6, 0x00, { { 255, 127, 127 } } },  // 263
	{ 6, 0x00, { { 20, 127, 127 }, { 21, 127, 127 }, { 255, 0, 0 } } },  // 264
	{ 13, 0x00, { { 255, 127, 127 } } },  // 265
	{ 11, 0x00, { { 255, 127, 127 } } },  // 266
	{ 12, 0x00, { { 255, 127, 127 } } },  // 267
	{ 14, 0x00, { { 255, 127, 127 } } },  // 268
	{ 18, 0x00, { { 29, 127, 127 }, { 28, 127, 127 }, { 255, 0, 0 } } },  // 269
	{ 17, 0x00, { { 29, 127, 127 }, { 255, 0, 0 } } },  // 270
	{ 21, 0x20, { { 255, 127, 127 } } },  // 271
	{ 1, 0x00, { { 28, 63, 63 }, { 29, 63, 63 }, { 31, 63, 63 }, { 255, 0, 0 } } },  // 272
	{ 8, 0x20, { { 2, 63, 63 }, { 255, 0, 0 } } },  // 273
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 274
	{ 4, 0x20, { { 3, 127, 127 }, { 2, 127, 127 }, { 255, 0, 0 } } },  // 275
	{ 7, 0x20, { { 4, 60, 60 }, { 2, 20, 20 }, { 255, 0, 0 } } },  // 276
	{ 1, 0x20, { { 255, 30, 30 } } },  // 277
	{ 4, 0x00, { { 15, 127, 127 }, { 7, 127, 127 }, { 6, 60, 60 }, { 12, 60, 60 }, { 13, 60, 60 }, { 255, 0, 0 } } },  // 278
	{ 16, 0x00, { { 7, 127, 127 }, { 255, 0, 0 } } },  // 279
	{ 15, 0x00, { { 7, 127, 127 }, { 255, 0, 0 } } },  // 280
	{ 17, 0x00, { { 7, 63, 63 }, { 255, 0, 0 } } },  // 281
	{ 14, 0x20, { { 7, 127, 127 }, { 29, 127, 127 }, { 255, 0, 0 } } },  // 282
	{ 12, 0x00, { { 255, 127, 127 } } },  // 283
	{ 3, 0x00, { { 255, 127, 127 } } },  // 284
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 285
	{ 15, 0x00, { { 255, 127, 127 } } },  // 286
	{ 12, 0x00, { { 255, 127, 127 } } },  // 287
	{ 12, 0x00, { { 255, 127, 127 } } },  // 288
	{ 22, 0x00, { { 255, 127, 127 } } },  // 289
	{ 4, 0x00, { { 12, 127, 127 }, { 255, 0, 0 } } },  // 290
	{ 8, 0x00, { { 255, 127, 127 } } },  // 291
	{ 9, 0x83, { { 255, 127, 127 } } },  // 292
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 293
	{ 25, 0x82, { { 255, 127, 127 } } },  // 294
	{ 26, 0x82, { { 255, 100, 100 } } },  // 295
	{ 16, 0x00, { { 255, 127, 127 } } },  // 296
	{ 16, 0x00, { { 255, 127, 127 } } },  // 297
	{ 17, 0x00, { { 7, 63, 63 }, { 255, 0, 0 } } },  // 298
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 299
	{ 2, 0x00, { { 255, 127, 127 } } },  // 300
	{ 11, 0x00, { { 255, 127, 127 } } },  // 301
	{ 12, 0x00, { { 255, 127, 127 } } },  // 302
	{ 13, 0xA2, { { 255, 127, 127 } } },  // 303
	{ 14, 0x92, { { 255, 127, 127 } } },  // 304
	{ 10, 0xAB, { { 255, 127, 127 } } },  // 305
	{ 21, 0x00, { { 255, 127, 127 } } },  // 306
	{ 1, 0x00, { { 255, 127, 127 } } },  // 307
	{ 1, 0x00, { { 255, 127, 127 } } },  // 308
	{ 1, 0x00, { { 255, 127, 127 } } },  // 309
	{ 2, 0x00, { { 255, 127, 127 } } },  // 310
	{ 3, 0x8A, { { 255, 127, 127 } } },  // 311
	{ 4, 0x00, { { 255, 127, 127 } } },  // 312
	{ 7, 0x89, { { 255, 127, 127 } } },  // 313
	{ 8, 0x85, { { 255, 127, 127 } } },  // 314
	{ 9, 0x20, { { 255, 127, 127 } } },  // 315
	{ 10, 0x87, { { 255, 127, 127 } } },  // 316
	{ 12, 0x20, { { 80, 127, 127 }, { 72, 127, 127 }, { 255, 0, 0 } } },  // 317
	{ 13, 0x86, { { 255, 127, 127 } } },  // 318
	{ 11, 0x04, { { 255, 127, 127 } } },  // 319
	{ 15, 0x00, { { 255, 127, 127 } } },  // 320
	{ 16, 0x00, { { 255, 127, 127 } } },  // 321
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 322
	{ 14, 0x87, { { 255, 127, 127 } } },  // 323
	{ 14, 0x8D, { { 255, 127, 127 } } },  // 324
	{ 20, 0x91, { { 255, 127, 127 } } },  // 325
	{ 18, 0x9D, { { 255, 127, 127 } } },  // 326
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 327
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 328
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 329
	{ 17, 0x00, { { 255, 127, 127 } } },  // 330
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 331
	{ 28, 0x00, { { 255, 127, 127 } } },  // 332
	{ 3, 0x88, { { 255, 127, 127 } } },  // 333
	{ 13, 0x85, { { 255, 127, 127 } } },  // 334
	{ 4, 0x86, { { 255, 127, 127 } } },  // 335
	{ 6, 0x96, { { 255, 127, 127 } } },  // 336
	{ 7, 0x84, { { 255, 127, 127 } } },  // 337
	{ 10, 0x00, { { 255, 127, 127 } } },  // 338
	{ 16, 0x00, { { 31, 127, 127 }, { 30, 40, 40 }, { 32, 40, 40 }, { 33, 40, 40 }, { 255, 0, 0 } } },  // 339
	{ 15, 0x00, { { 255, 127, 127 } } },  // 340
	{ 17, 0x00, { { 255, 127, 127 } } },  // 341
	{ 19, 0x8D, { { 255, 60, 60 } } },  // 342
	{ 16, 0x00, { { 38, 127, 127 }, { 255, 0, 0 } } },  // 343
	{ 3, 0x88, { { 255, 127, 127 } } },  // 344
	{ 3, 0x88, { { 255, 127, 127 } } },  // 345
	{ 18, 0x20, { { 255, 127, 127 } } },  // 346
	{ 19, 0x90, { { 255, 90, 90 } } },  // 347
	{ 19, 0x93, { { 255, 127, 127 } } },  // 348
	{ 22, 0x00, { { 255, 127, 127 } } },  // 349
	{ 23, 0x00, { { 255, 127, 127 } } },  // 350
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 351
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 352
	{ 15, 0x00, { { 255, 127, 127 } } },  // 353
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 354
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 355
	{ 23, 0x8B, { { 67, 60, 60 }, { 68, 60, 60 }, { 69, 60, 60 }, { 77, 20, 20 }, { 78, 50, 50 }, { 79, 70, 70 }, { 80, 127, 127 }, { 81, 60, 60 }, { 255, 0, 0 } } },  // 356
	{ 22, 0x20, { { 255, 127, 127 } } },  // 357
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 358
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 359
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 360
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 361
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 362
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 363
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 364
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 365
	{ 5, 0x00, { { 96, 127, 127 }, { 255, 0, 0 } } },  // 366
	{ 7, 0x00, { { 255, 127, 127 } } },  // 367
	{ 8, 0x00, { { 255, 127, 127 } } },  // 368
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 369
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 370
	{ 3, 0x00, { { 255, 127, 127 } } },  // 371
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 372
	{ 19, 0x00, { { 255, 127, 127 } } },  // 373
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 374
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 375
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 376
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 377
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 378
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 379
	{ 11, 0x20, { { 18, 20, 20 }, { 255, 0, 0 } } },  // 380
	{ 11, 0x20, { { 18, 63, 63 }, { 255, 0, 0 } } },  // 381
	{ 11, 0x20, { { 18, 63, 63 }, { 255, 0, 0 } } },  // 382
	{ 11, 0x20, { { 18, 127, 127 }, { 255, 0, 0 } } },  // 383
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 384
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 385
	{ 20, 0x20, { { 255, 60, 60 } } },  // 386
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 387
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 388
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 389
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 390
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 391
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 392
	{ 0, 0x00, { { 200, 0, 0 }, { 255, 0, 0 } } },  // 393
	{ 15, 0x00, { { 255, 127, 127 } } },  // 138: the substitute for 278 in room 25
};

namespace {

// A section's sound file is this number plus four times the section: section 2 uses file 60211.
const uint16 kFirstSectionFile = 60203;
const uint16 kFirstSpeechFile = 50000;
// Indexed by the top four bits of a text number; the low 12 bits are added to the base to give the
// recording's number.
const uint16 kSpeechSectionBase[8] = { 0, 600, 1100, 2430, 3380, 4530, 5080, 5230 };
// With 0x80 set, the other seven bits are all delay, so 0x20 then asks for no replay: the 0xA2 of
// sound 303 is a delay of 34 frames.
const uint32 kFxFlagQueued = 0x80;
const uint32 kFxFlagSaved = 0x20;
const uint16 kMaxFxRate = 11025;
// The last script sound, 393, gives row 137, so row 138 is reached only through this substitution.
// Sound 278's own row has no entry for room 25.
const uint16 kSubstitutedSound = 278, kSubstituteRoom = 25, kSubstituteRow = 138;

// Where the driver's tables are found: the signature offset of a section
// file, and the bytes that mark a driver this engine knows.
uint32 signatureOffset(uint8 section) {
	if (SkyEngine::_state.dataVersion == 109)
		return section == 0 ? 0x78 : 0x7C;
	return 0x7E;
}

// The offset counts from the value signatureOffset returns, not from the start of the file.
struct SignatureByte {
	uint8 offset;
	uint8 value;
};
const SignatureByte kSignature[] = { { 0x00, 0x3C }, { 0x27, 0x8D }, { 0x28, 0x1E }, { 0x2F, 0x8D }, { 0x30, 0x36 } };

// Two louder speech files of the CD release 368 are recorded at twice the
// rate.
const uint16 kFastSpeech[] = { 20905, 20906 };

} // End of anonymous namespace

// No section is loaded yet, so playSound returns at its _sectionData test until switchSection has
// succeeded.
Sound::Sound(Audio::Mixer *mixer, Disk *disk, uint8 fxVolume)
	: _mixer(mixer), _fxCount(0), _disk(disk), _fxBase(0), _sectionData(0), _sectionSize(0), _rateTable(0), _fxTable(0),
	  _fxVolume(fxVolume) {
	_savedFx[0] = _savedFx[1] = kNoSavedFx;
}

Sound::~Sound() {
	// Effects still sounding read from _sectionData, so the mixer must let go of them before the
	// buffer is freed.
	if (_mixer)
		_mixer->stopAll();
	delete[] _sectionData;
}

// Replaces the loaded section file. The order matters: sounds are stopped first, because the mixer
// plays out of the buffer that is deleted next, and the tables are read only after the new file
// has proved to be a known driver.
void Sound::switchSection(uint8 section) {
	stopFx();
	if (_mixer)
		_mixer->stopAll();
	delete[] _sectionData;
	_sectionData = _disk->loadFile((uint16)(kFirstSectionFile + 4 * section));
	// The size belongs to the load just made, so it is fetched before another loadFile can change
	// it. Every bounds check in playSound relies on it.
	_sectionSize = _sectionData ? _disk->lastFileSize() : 0;
	// A freshly restored game keeps the effects its restore queued.
	if (!(SkyEngine::_state.flags & FLAG_GAME_RESTORED)) {
		// Queued entries hold driver sound numbers, which would pick different samples in the new
		// section's file.
		for (QueuedFx &q : _fxQueue)
			q.count = 0;
	}
	if (!_sectionData) {
		warning("Section %d has no sound file: its effects stay silent", section);
		return;
	}
	const uint32 s = signatureOffset(section);
	// The last field read below is the 16-bit word at s + 0x31, which ends at s + 0x33. The
	// signature bytes, the highest at 0x30, are covered by the same test, and once known is false
	// the loop reads no more bytes.
	bool known = _sectionData && s + 0x33 <= _sectionSize;
	for (const SignatureByte &b : kSignature)
		known = known && _sectionData[s + b.offset] == b.value;
	if (!known)
		error("Unknown sounddriver version!");
	// These offsets are little-endian and count from the start of the file. The effect table
	// begins at the sample base itself, so _fxTable and _fxBase are equal.
	_fxCount = _sectionData[s + 1];
	_fxBase = READ_LE_UINT16(_sectionData + s + 0x31);
	_rateTable = READ_LE_UINT16(_sectionData + s + 0x29);
	_fxTable = _fxBase;
}

// Plays a driver sound of the loaded section on effect channel 0 or, for any other channel value,
// 1. The channel number doubles as the mixer ID. Whatever played there is stopped first, even if
// the new sound is then rejected.
void Sound::playSound(uint16 sound, uint16 volume, uint8 channel) {
	if (_mixer)
		_mixer->stopID(channel == 0 ? 0 : 1);
	if (!_sectionData) {
		warning("Sound::playSound(%04X, %04X) called with a section having been loaded", sound, volume);
		return;
	}
	if (sound > _fxCount) {
		debug(5, "Sound::playSound %d ignored, only %d sfx in file", sound, _fxCount);
		return;
	}
	// _fxCount is a byte, so a sound that passed the test above is at most 255 and the mask leaves
	// it unchanged.
	const uint32 n = sound & 0xFF;
	// The tables and the samples must lie inside the section file.
	if (_rateTable + 4 * n + 2 > _sectionSize || _fxTable + 8 * n + 8 > _sectionSize) {
		warning("Sound %d: its table entries lie outside the section file", sound);
		return;
	}
	// A rate entry takes four bytes, of which the first two are the rate. Unlike the offsets in
	// the driver's header, the table entries are big-endian.
	uint32 rate = READ_BE_UINT16(_sectionData + _rateTable + 4 * n);
	if (rate > kMaxFxRate)
		rate = kMaxFxRate;
	// An effect entry is eight bytes: the sample's start in units of 16 bytes from _fxBase, its
	// size at 2 and the length of its loop at 6. A start word of 3 means _fxBase + 48.
	const byte *entry = _sectionData + _fxTable + 8 * n;
	const uint32 start = _fxBase + 16u * READ_BE_UINT16(entry);
	const uint32 size = READ_BE_UINT16(entry + 2);
	const uint32 loop = READ_BE_UINT16(entry + 6);
	// start is compared first so that _sectionSize - start cannot wrap below zero. The loop may
	// not exceed the size, or loopStart would wrap in the same way.
	if (start > _sectionSize || size > _sectionSize - start || loop > size || size == 0 || rate == 0) {
		warning("Sound %d: its samples lie outside the section file", sound);
		return;
	}
	byte flags = Audio::Unsigned;
	uint32 loopStart = 0, loopEnd = 0;
	// The loop length counts back from the end: 1000 bytes with a loop of 200 play once in full
	// and then repeat bytes 800 to 1000. Zero means the sound plays once.
	if (loop) {
		flags |= Audio::Loop;
		loopStart = size - loop;
		loopEnd = size;
	}
	// The driver's 7-bit volume is doubled for the mixer's 0 to 255 scale, so 127 becomes 254.
	// AutoFree is left out because the samples belong to _sectionData.
	if (_mixer)
		_mixer->playRaw(Audio::SFX, &_fxHandle[channel == 0 ? 0 : 1], _sectionData + start, size, rate, flags,
		                channel == 0 ? 0 : 1, (byte)((volume & 0x7F) * 2), 0, loopStart, loopEnd);
}

// Starts a script sound if its fxList row allows the current room. Volume and room are settled
// here, also for a delayed effect.
void Sound::startFx(uint32 sound, uint8 channel) {
	// Any channel but 0 is effect channel 1, as playSound takes it.
	channel = channel ? 1 : 0;
	// Cleared before the checks, so a request that ends up playing nothing still makes the channel
	// forget its replayable effect.
	_savedFx[channel] = kNoSavedFx;
	if (sound < kFirstScriptSound || sound > kLastScriptSound || (SkyEngine::_state.flags & FLAG_FX_OFF))
		return;
	const uint32 screen = Logic::_scriptVariables[SCREEN];
	uint32 row = sound - kFirstScriptSound;
	if (sound == kSubstitutedSound && screen == kSubstituteRoom)
		row = kSubstituteRow;
	const FxEntry &fx = fxList[row];
	const FxRoom *room = 0;
	// An open row is taken without looking at the screen; otherwise the list is walked up to its
	// 255 end mark, and a room that is not listed leaves the sound unplayed.
	if (fx.rooms[0].room == 255) {
		room = &fx.rooms[0];
	} else {
		for (int i = 0; i < 10 && fx.rooms[i].room != 255; i++) {
			if (fx.rooms[i].room == screen) {
				room = &fx.rooms[i];
				break;
			}
		}
	}
	if (!room)
		return;
	uint32 volume = _fxVolume;
	if (SkyEngine::_state.flags & FLAG_ADLIB)
		volume = room->adlibVolume;
	else if (SkyEngine::_state.flags & FLAG_ROLAND)
		volume = room->rolandVolume;
	// The room's volume is scaled by the general one: 127 with _fxVolume 128 gives 127 * 128 / 256
	// = 63. With neither music flag set, _fxVolume stands in for the room's value. The result is
	// at most 254 and fits the byte in QueuedFx.
	volume = volume * _fxVolume / 256;
	if (fx.flags & kFxFlagQueued) {
		for (QueuedFx &q : _fxQueue) {
			if (q.count == 0) {
				q.count = fx.flags & 0x7F;
				q.fxNo = fx.soundNo;
				q.channel = channel;
				q.volume = (uint8)volume;
				return;
			}
		}
		// All four entries are taken: the effect is dropped rather than played early.
		return;
	}
	// Sound number in the low byte, volume in the high one: sound 5 at volume 63 is 0x3F05. As the
	// volume stays below 255, no effect can look like kNoSavedFx.
	if (fx.flags & kFxFlagSaved)
		_savedFx[channel] = (uint16)(fx.soundNo + 256 * volume);
	playSound(fx.soundNo, (uint16)volume, channel);
}

// Must be called once per frame, since the delays in fxList are counted in calls of this method.
void Sound::serviceFxQueue() {
	for (QueuedFx &q : _fxQueue) {
		// A free entry is skipped by the first test, which also keeps its count from wrapping to
		// 255. Reaching 0 both triggers the sound and frees the entry.
		if (q.count && --q.count == 0)
			playSound(q.fxNo, q.volume, q.channel);
	}
}

// Besides silencing both channels this forgets the saved effects, so they are not brought back by
// replaySavedEffects. Speech has its own ID and goes on.
void Sound::stopFx() {
	if (_mixer) {
		_mixer->stopID(0);
		_mixer->stopID(1);
	}
	_savedFx[0] = _savedFx[1] = kNoSavedFx;
}

// Keeps _savedFx and the queue as they are; only the two effect IDs are held, not speech.
void Sound::pauseFx() {
	if (_mixer) {
		_mixer->pauseID(0, true);
		_mixer->pauseID(1, true);
	}
}

void Sound::unpauseFx() {
	if (_mixer) {
		_mixer->pauseID(0, false);
		_mixer->pauseID(1, false);
	}
}

// Queues the saved effects instead of playing them, so they start at the next serviceFxQueue call.
// The queue also outlasts a switchSection made while FLAG_GAME_RESTORED is set, whereas _savedFx
// is cleared there.
void Sound::replaySavedEffects() {
	memset(_fxQueue, 0, sizeof(_fxQueue));
	int next = 0;
	for (uint8 channel = 0; channel < 2; channel++) {
		if (_savedFx[channel] == kNoSavedFx)
			continue;
		// At most two entries are used, one per channel, so the four-entry queue cannot overflow.
		QueuedFx &q = _fxQueue[next++];
		q.count = 1;
		q.fxNo = _savedFx[channel] & 0xFF;
		q.channel = channel;
		q.volume = _savedFx[channel] >> 8;
	}
}

// Returns true only if a recording was handed to the mixer; on false nothing was started.
bool Sound::startSpeech(uint16 textNum) {
	if (!(SkyEngine::_state.flags & FLAG_ALLOW_SPEECH))
		return false;
	const uint32 section = textNum >> 12;
	if (section >= (uint32)ARRAYSIZE(kSpeechSectionBase)) {
		// Only sections 0 to 7 have speech: anything else would play
		// another text's recording.
		warning("Text %d of section %d has no speech", textNum & 0x0FFF, section);
		return false;
	}
	// Text 0x1005 is number 5 of section 1: recording 600 + 5 = 605, in file 50605.
	const uint16 speechNum = (uint16)(kSpeechSectionBase[section] + (textNum & 0x0FFF));
	const uint16 fileNr = (uint16)(kFirstSpeechFile + speechNum);
	byte *file = _disk->loadFile(fileNr);
	if (!file) {
		debug(9, "File %d (speechFile %d from section %d) wasn't found", fileNr, textNum & 0x0FFF, textNum >> 12);
		return false;
	}
	// The whole sample, as the header's total size gives it, bounded by
	// what the file holds; a total below the header has no sample.
	const uint32 stored = _disk->lastFileSize();
	// The total is 24 bits wide: its high byte is at offset 1, the low word at 12. A file shorter
	// than the header counts as 0, so no header byte is read from it.
	const uint32 total = stored >= DataFileHeader::kSize ? ((uint32)file[1] << 16 | READ_LE_UINT16(file + 12)) : 0;
	if (total < (uint32)DataFileHeader::kSize + 1) {
		warning("Speech file %d holds no sample (total size %u)", fileNr, total);
		delete[] file;
		return false;
	}
	uint32 size = total - DataFileHeader::kSize;
	if (size > stored - DataFileHeader::kSize)
		size = stored - DataFileHeader::kSize;
	// The sample gets its own malloc block because AutoFree makes the mixer release it with
	// free(); the loaded file comes from new[] and includes the header.
	byte *sample = (byte *)malloc(size);
	memcpy(sample, file + DataFileHeader::kSize, size);
	delete[] file;
	uint32 rate = 11025;
	if (_disk->determineVersion() == 368) {
		// The list holds text numbers, not file numbers: 20905 is 0x51A9, in section 5.
		for (uint16 t : kFastSpeech)
			if (t == textNum)
				rate = 22050;
	}
	// Without a mixer nobody takes over the sample, so it is freed here.
	if (!_mixer) {
		free(sample);
		return false;
	}
	_mixer->stopID(kSpeechId);
	_mixer->playRaw(Audio::Speech, &_speechHandle, sample, size, rate, Audio::Unsigned | Audio::AutoFree, kSpeechId, 255, 0);
	return true;
}

void Sound::stopSpeech() {
	if (_mixer)
		_mixer->stopID(kSpeechId);
}

// False as well when there is no mixer, so a caller waiting for speech to end does not hang.
bool Sound::speechPlaying() {
	return _mixer && _mixer->isSoundHandleActive(_speechHandle);
}

} // End of namespace Sky
