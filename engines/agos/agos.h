#ifndef AGOS_AGOS_H
#define AGOS_AGOS_H

#include "common/random.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/agos/detection.h"
#include "engines/engine.h"

namespace AGOS {

// The base names the sound manager turns into the effects and speech file
// names; an empty text means the game has no such file.
struct GameSoundFileNames {
	const char *effects;
	const char *speech;
};

// A video window: x and width in units of 16 pixels, y and height in pixels.
struct VideoWindow {
	uint16 x, y, width, height;
};

enum {
	kVideoWindowCount = 5,
	kHebrewCharWidthCount = 32
};

// The engine of every game of the family; the per-game classes below each
// override only where their game differs from the one before.
class AGOSEngine : public Engine {
	friend bool detectGameForTarget(AGOSEngine *engine);

public:
	explicit AGOSEngine(OSystem *syst);
	~AGOSEngine() override;

	int init() override;
	int go() override;
	GUI::Debugger *getDebugger() override;

	int getGameType() const { return _gameDescription->gameType; }
	int getGameId() const { return _gameDescription->gameId; }
	uint32 getFeatures() const { return _gameDescription->features; }
	const char *getExtra() const { return _gameDescription->desc.extra; }
	int32 getLanguage() const { return _gameDescription->desc.language; }
	int32 getPlatform() const { return _gameDescription->desc.platform; }
	// The name of the row's first file of that role, null when it has none.
	const char *getFileName(int type) const;

	// Big-endian except in the games whose graphics are little-endian.
	uint16 readGameWord(const byte *p) const;
	uint32 readGameLong(const byte *p) const;
	uint16 gameWord(uint16 nativeLittleEndianValue) const;

	// The settings and buffers a caller can look at after init.
	uint16 screenWidth() const { return _screenWidth; }
	uint16 screenHeight() const { return _screenHeight; }
	bool speech() const { return _speech; }
	bool subtitles() const { return _subtitles; }
	bool nativeMT32() const { return _nativeMT32; }
	int32 language() const { return _language; }
	const VideoWindow &videoWindow(int n) const { return _videoWindows[n]; }
	int numVars() const { return _numVars; }
	uint32 itemHeapSize() const { return _itemHeapSize; }
	uint32 tableHeapSize() const { return _tableHeapSize; }
	uint32 vgaHeapSize() const { return _vgaHeapSize; }
	uint16 musicIndexBase() const { return _musicIndexBase; }
	const GameSoundFileNames *soundFileNames() const { return _soundFileNames; }
	bool debugMode() const { return _debugMode; }
	// 0 none, else the debug level (2 to 5) whose dump it turns on.
	int dumpLevel() const;

protected:
	virtual void setupGameSettings();

	// Allocates what every game needs once its sizes are known.
	void setupCommonSettings();
	void chooseSpeechAndSubtitles();

	const AGOSGameDescription *_gameDescription;

	uint16 _screenWidth, _screenHeight;
	int _numVideoOpcodes;
	uint32 _vgaHeapSize, _itemHeapSize, _tableHeapSize;
	int _numVars;
	int _bitArraySize1, _bitArraySize2, _bitArraySize3;
	int _itemStoreSize, _textBoxCount;
	int _vgaDelayStep;
	uint16 _displayPeriod;
	uint16 _musicIndexBase, _tablesIndexBase, _subroutineIndexBase, _textIndexBase;
	const GameSoundFileNames *_soundFileNames;

	int32 _language;
	bool _speech, _subtitles, _nativeMT32;
	bool _debugMode, _dumpOpcodes, _dumpVgaScripts, _dumpScripts, _dumpStartedScripts;
	bool _effectsPaused;
	Common::RandomSource _rnd;

	byte _hebrewCharWidths[kHebrewCharWidthCount];
	VideoWindow _videoWindows[kVideoWindowCount];

	byte *_frontBuf, *_backGroundBuf, *_backBuf, *_scaleBuf;
	byte *_window4BackScn, *_window6BackScn;
	byte *_itemHeap, *_tableHeap, *_vgaHeap;
	uint16 *_variableArray, *_variableArray2;
	uint16 *_variableArrayPtr;
};

class AGOSEngine_Elvira1 : public AGOSEngine {
public:
	explicit AGOSEngine_Elvira1(OSystem *syst) : AGOSEngine(syst) {}
	~AGOSEngine_Elvira1() override {}
};

class AGOSEngine_Elvira2 : public AGOSEngine_Elvira1 {
public:
	explicit AGOSEngine_Elvira2(OSystem *syst) : AGOSEngine_Elvira1(syst) {}
	~AGOSEngine_Elvira2() override {}
};

class AGOSEngine_Waxworks : public AGOSEngine_Elvira2 {
public:
	explicit AGOSEngine_Waxworks(OSystem *syst) : AGOSEngine_Elvira2(syst) {}
	~AGOSEngine_Waxworks() override {}
};

class AGOSEngine_Simon1 : public AGOSEngine_Waxworks {
public:
	explicit AGOSEngine_Simon1(OSystem *syst) : AGOSEngine_Waxworks(syst) {}
	~AGOSEngine_Simon1() override {}
};

class AGOSEngine_Simon2 : public AGOSEngine_Simon1 {
public:
	explicit AGOSEngine_Simon2(OSystem *syst) : AGOSEngine_Simon1(syst) {}
	~AGOSEngine_Simon2() override {}
};

class AGOSEngine_Feeble : public AGOSEngine_Simon2 {
public:
	explicit AGOSEngine_Feeble(OSystem *syst) : AGOSEngine_Simon2(syst) {}
	~AGOSEngine_Feeble() override {}
};

class AGOSEngine_PuzzlePack : public AGOSEngine_Feeble {
public:
	explicit AGOSEngine_PuzzlePack(OSystem *syst) : AGOSEngine_Feeble(syst) {}
	~AGOSEngine_PuzzlePack() override {}
};

// The packer of the Amiga and Atari ST releases. src holds srcSize bytes
// ending in the first bit-buffer word and the unpacked size (big-endian);
// dst receives that many bytes. False on damaged data: a length past the
// output, a copy from beyond its end, or input that runs out.
bool unpackCrunched(const byte *src, byte *dst, uint32 srcSize);

// The unpacked size a packed file announces in its last four bytes; 0 when
// the file is too short to hold one.
uint32 crunchedUnpackedSize(const byte *src, uint32 srcSize);

enum {
	kIconSize = 24,
	kIconPlaneBytes = 72,
	kIconPlanarBytes = 4 * kIconPlaneBytes
};

// A 24x24 icon in four bit planes; packed icons give srcSize bytes of runs.
// Colour 0 is transparent. Stops at the end of a damaged packed source.
void decodeIconPlanes(byte *dst, const byte *src, uint32 srcSize, int pitch, byte baseColour, bool isPacked);

// An icon stored by columns, two pixels one above the other in each byte.
// Stops at the end of src.
void decodeNibbleIcon(byte *dst, const byte *src, uint32 srcSize, int width, int height, byte baseColour, int pitch);

} // End of namespace AGOS

#endif
