#include "backends/sdl/sdl_system.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/savefile.h"
#include "common/timer.h"

#include "backends/events/default/default_events.h"
#include "backends/saves/default/default-saves.h"
#include "backends/timer/default/default-timer.h"
#include "sound/mixer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// SDL's timer thread: the timer manager's tick, every 10 ms. No error path
// here may lock or open anything; the manager reports its own faults.
Uint32 timerTick(Uint32 interval, void *param) {
	static_cast<DefaultTimerManager *>(param)->handler();
	return interval;
}

enum {
	kTimerInterval = 10,
	kDefaultOutputRate = 22050
};

} // End of anonymous namespace

OSystem_SDL::OSystem_SDL() {
	_inited = false;
	_hwscreen = 0;
	_screen = 0;
	_screenWidth = _screenHeight = 0;
	_tmpscreen = 0;
	_tmpscreen2 = 0;
	_overlayscreen = 0;
	_overlayWidth = _overlayHeight = 0;
	_overlayVisible = false;
	_samplesPerSec = 0;
	_cdrom = 0;
	_cdTrack = _cdNumLoops = _cdStartFrame = _cdDuration = 0;
	_cdEndTime = _cdStopTime = 0;
	memset(&_transactionDetails, 0, sizeof(_transactionDetails));
	_forceFull = false;
	_scalerProc = 0;
	_scalerType = 0;
	_scaleFactor = 0;
	_mode = 0;
	_transactionMode = kTransactionNone;
	_fullscreen = false;
	_modeFlags = 0;
	_modeChanged = false;
	_screenChangeCount = 0;
	_adjustAspectRatio = false;
	memset(_dirtyRectList, 0, sizeof(_dirtyRectList));
	_numDirtyRects = 0;
	_dirtyChecksums = 0;
	_cksumValid = false;
	_cksumNum = 0;
	memset(&_km, 0, sizeof(_km));
	_mouseVisible = false;
	_mouseData = 0;
	memset(&_mouseBackup, 0, sizeof(_mouseBackup));
	memset(&_mouseCurState, 0, sizeof(_mouseCurState));
	_mouseKeyColor = 0;
	_cursorTargetScale = 1;
	_cursorPaletteDisabled = true;
	_mouseOrigSurface = 0;
	_mouseSurface = 0;
	_joystick = 0;
	_currentShakePos = _newShakePos = 0;
	_currentPalette = (SDL_Color *)calloc(256, sizeof(SDL_Color));
	_paletteDirtyStart = _paletteDirtyEnd = 0;
	_cursorPalette = (SDL_Color *)calloc(256, sizeof(SDL_Color));
	_graphicsMutex = 0;
	_savefile = 0;
	_mixer = 0;
	_timerID = 0;
	_timer = 0;

	// Engines and the GUI reach this system's events through the default
	// event manager.
	if (!g_eventManagerFactory)
		g_eventManagerFactory = createDefaultEventManager;
}

OSystem_SDL::~OSystem_SDL() {
	// The program ends through quit() and never gets here; tests and tools
	// that make more than one system do, and get everything back.
	if (_timerID)
		SDL_RemoveTimer(_timerID);
	// SDL runs a timer callback without its timer lock, so a tick may still
	// be under way after the removal; ending the timer part joins its thread.
	// Closing the audio joins the audio thread likewise.
	if (_inited)
		SDL_QuitSubSystem(SDL_INIT_TIMER);
	SDL_CloseAudio();
	free(_dirtyChecksums);
	free(_currentPalette);
	free(_cursorPalette);
	free(_mouseData);
	delete _savefile;
	delete _mixer;
	delete _timer;

	unloadGFXMode();
	if (_mouseOrigSurface)
		SDL_FreeSurface(_mouseOrigSurface);
	if (_mouseSurface)
		SDL_FreeSurface(_mouseSurface);
	if (_joystick)
		SDL_JoystickClose(_joystick);
	if (_cdrom)
		SDL_CDClose(_cdrom);
	if (_graphicsMutex)
		deleteMutex(_graphicsMutex);
	if (_inited)
		SDL_Quit();
}

void OSystem_SDL::initBackend() {
	assert(!_inited);

	const Common::ConfigManager &conf = Common::ConfigManager::instance();
	const int joystickNum = conf.getInt("joystick_num");
	uint32 sdlFlags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;

	if (conf.hasKey("disable_sdl_parachute"))
		sdlFlags |= SDL_INIT_NOPARACHUTE;

	if (conf.hasKey("use_GDI") && conf.getBool("use_GDI")) {
		// Only Windows has that driver. Without it SDL would start no video
		// at all and the first window call would crash: SDL starts its usual
		// driver instead.
		if (SDL_VideoInit("windib", 0) == 0)
			sdlFlags &= ~SDL_INIT_VIDEO;
		else
			warning("Could not start the windib video driver (%s), using the usual one", SDL_GetError());
	}

	if (joystickNum > -1)
		sdlFlags |= SDL_INIT_JOYSTICK;

	if (SDL_Init(sdlFlags) == -1)
		error("Could not initialize SDL: %s", SDL_GetError());

	_graphicsMutex = createMutex();

	SDL_ShowCursor(SDL_DISABLE);
	SDL_EnableUNICODE(1);

	_cksumValid = false;
	_mode = kGfxMode1x;
	_scalerProc = scaleNormal1x;
	_fullscreen = true;
	_scaleFactor = 1;
	_adjustAspectRatio = false;
	_scalerType = 0;
	_modeFlags = 0;

	setupIcon();

	if (joystickNum > -1 && SDL_NumJoysticks() > 0) {
		printf("Using joystick: %s\n", SDL_JoystickName(0));
		_joystick = SDL_JoystickOpen(joystickNum);
		// A number past the machine's pads: say so rather than leave the
		// pad silently dead.
		if (!_joystick)
			warning("Could not open joystick %d: %s", joystickNum, SDL_GetError());
	}

	// A derived class may have made its own managers before calling us.
	if (_savefile == 0)
		_savefile = new DefaultSaveFileManager();

	if (_mixer == 0) {
		_mixer = new Audio::Mixer();
		const bool result = setSoundCallback(Audio::Mixer::mixCallback, _mixer);
		_mixer->setReady(result);
	}

	if (_timer == 0) {
		DefaultTimerManager *timer = new DefaultTimerManager();
		_timer = timer;
		_timerID = SDL_AddTimer(kTimerInterval, &timerTick, timer);
	}

	_inited = true;
}

bool OSystem_SDL::hasFeature(Feature f) {
	return f == kFeatureFullScreen || f == kFeatureAspectCorrection || f == kFeatureAutoDirtyRects ||
	       f == kFeatureCursorPalette || f == kFeatureIconify;
}

void OSystem_SDL::setFeatureState(Feature f, bool enable) {
	switch (f) {
	case kFeatureFullScreen:
		setFullscreenMode(enable);
		break;
	case kFeatureAspectCorrection:
		setAspectRatioCorrection(enable);
		break;
	case kFeatureAutoDirtyRects:
		if (enable)
			_modeFlags |= kModeFlagAutoDirtyRects;
		else
			_modeFlags &= ~kModeFlagAutoDirtyRects;
		break;
	case kFeatureIconify:
		if (enable)
			SDL_WM_IconifyWindow();
		break;
	default:
		break;
	}
}

bool OSystem_SDL::getFeatureState(Feature f) {
	assert(_transactionMode == kTransactionNone);

	switch (f) {
	case kFeatureFullScreen:
		return _fullscreen;
	case kFeatureAspectCorrection:
		return _adjustAspectRatio;
	case kFeatureAutoDirtyRects:
		return (_modeFlags & kModeFlagAutoDirtyRects) != 0;
	default:
		return false;
	}
}

uint32 OSystem_SDL::getMillis() {
	return SDL_GetTicks();
}

void OSystem_SDL::delayMillis(uint msecs) {
	SDL_Delay(msecs);
}

Common::TimerManager *OSystem_SDL::getTimerManager() {
	assert(_timer);
	return _timer;
}

Common::SaveFileManager *OSystem_SDL::getSavefileManager() {
	assert(_savefile);
	return _savefile;
}

Audio::Mixer *OSystem_SDL::getMixer() {
	assert(_mixer);
	return _mixer;
}

OSystem::MutexRef OSystem_SDL::createMutex() {
	return (MutexRef)SDL_CreateMutex();
}

void OSystem_SDL::lockMutex(MutexRef mutex) {
	SDL_mutexP((SDL_mutex *)mutex);
}

void OSystem_SDL::unlockMutex(MutexRef mutex) {
	SDL_mutexV((SDL_mutex *)mutex);
}

void OSystem_SDL::deleteMutex(MutexRef mutex) {
	SDL_DestroyMutex((SDL_mutex *)mutex);
}

int OSystem_SDL::getOutputSampleRate() const {
	return _samplesPerSec;
}

bool OSystem_SDL::setSoundCallback(SoundProc proc, void *param) {
	SDL_AudioSpec desired;
	SDL_AudioSpec obtained;

	memset(&desired, 0, sizeof(desired));

	const Common::ConfigManager &conf = Common::ConfigManager::instance();
	_samplesPerSec = 0;
	if (conf.hasKey("output_rate"))
		_samplesPerSec = conf.getInt("output_rate");
	// 0 (also an empty value) asks for the default; a negative rate is a
	// configuration fault and gets it too. A rate the mixer's converters
	// cannot reach is asked for as written: the mixer refuses the streams it
	// cannot convert, each with a warning.
	if (_samplesPerSec < 0) {
		warning("Output rate %d Hz is out of range; using %d Hz", _samplesPerSec, (int)kDefaultOutputRate);
		_samplesPerSec = kDefaultOutputRate;
	}
	if (_samplesPerSec == 0)
		_samplesPerSec = kDefaultOutputRate;

	// The largest power of two below 100 ms keeps the latency low enough
	// for lip sync and still gives the mixer whole blocks to fill.
	uint32 samples = 32768;
	while (samples * 1000 / (uint32)_samplesPerSec >= 100)
		samples >>= 1;

	desired.freq = _samplesPerSec;
	desired.format = AUDIO_S16LSB;
	desired.channels = 2;
	desired.samples = (Uint16)samples;
	desired.callback = proc;
	desired.userdata = param;

	if (SDL_OpenAudio(&desired, &obtained) != 0) {
		warning("Could not open audio device: %s", SDL_GetError());
		return false;
	}

	_samplesPerSec = obtained.freq;
	debug(1, "Output sample rate: %d Hz", _samplesPerSec);
	SDL_PauseAudio(0);
	return true;
}

void OSystem_SDL::quit() {
	if (_cdrom) {
		SDL_CDStop(_cdrom);
		SDL_CDClose(_cdrom);
		_cdrom = 0;
	}
	unloadGFXMode();
	deleteMutex(_graphicsMutex);
	_graphicsMutex = 0;

	if (_joystick) {
		SDL_JoystickClose(_joystick);
		_joystick = 0;
	}
	SDL_ShowCursor(SDL_ENABLE);
	SDL_Quit();

	exit(0);
}

void OSystem_SDL::setWindowCaption(const char *caption) {
	SDL_WM_SetCaption(caption, caption);
}

// CD audio

bool OSystem_SDL::openCD(int drive) {
	if (SDL_InitSubSystem(SDL_INIT_CDROM) == -1) {
		_cdrom = 0;
	} else {
		_cdrom = SDL_CDOpen(drive);
		if (!_cdrom) {
			warning("Couldn't open drive: %s", SDL_GetError());
		} else {
			_cdNumLoops = 0;
			_cdStopTime = 0;
			_cdEndTime = 0;
		}
	}
	return _cdrom != 0;
}

bool OSystem_SDL::isCDPlaying() {
	if (_cdrom == 0 || _cdNumLoops == 0)
		return false;
	if (SDL_GetTicks() < _cdEndTime)
		return true;
	return SDL_CDStatus(_cdrom) != CD_STOPPED;
}

void OSystem_SDL::playCD(int track, int numLoops, int startFrame, int duration) {
	if (numLoops == 0 && startFrame == 0)
		return;
	if (_cdrom == 0)
		return;

	if (duration > 0)
		duration += 5;

	_cdTrack = track;
	_cdNumLoops = numLoops;
	_cdStartFrame = startFrame;

	SDL_CDStatus(_cdrom);
	if (startFrame == 0 && duration == 0)
		SDL_CDPlayTracks(_cdrom, track, 0, 1, 0);
	else
		SDL_CDPlayTracks(_cdrom, track, startFrame, 0, duration);
	_cdDuration = duration;
	_cdStopTime = 0;
	_cdEndTime = SDL_GetTicks() + cdTrackMillis(track);
}

uint32 OSystem_SDL::cdTrackMillis(int track) const {
	// SDL knows only the tracks on the disc; a game asking for another gets
	// no sound from the drive, and no read past SDL's track table here.
	if (!_cdrom || track < 0 || track >= _cdrom->numtracks)
		return 0;
	return _cdrom->track[track].length * 1000 / CD_FPS;
}

void OSystem_SDL::stopCD() {
	_cdNumLoops = 0;
	_cdStopTime = SDL_GetTicks() + 100;
}

void OSystem_SDL::updateCD() {
	if (_cdrom == 0)
		return;

	if (_cdStopTime != 0 && SDL_GetTicks() >= _cdStopTime) {
		SDL_CDStop(_cdrom);
		_cdNumLoops = 0;
		_cdStopTime = 0;
		return;
	}

	if (_cdNumLoops == 0 || SDL_GetTicks() < _cdEndTime)
		return;

	if (_cdNumLoops != 1 && SDL_CDStatus(_cdrom) != CD_STOPPED) {
		// The drive is slower than the track length said; look again later.
		_cdEndTime += 1000;
		return;
	}

	// A negative count loops for ever.
	if (_cdNumLoops > 0)
		_cdNumLoops--;

	if (_cdNumLoops != 0) {
		if (_cdStartFrame == 0 && _cdDuration == 0)
			SDL_CDPlayTracks(_cdrom, _cdTrack, 0, 1, 0);
		else
			SDL_CDPlayTracks(_cdrom, _cdTrack, _cdStartFrame, 0, _cdDuration);
		_cdEndTime = SDL_GetTicks() + cdTrackMillis(_cdTrack);
	}
}

// Window icon

namespace {

// The window icon: 32 x 32 pixels, one character a pixel.
const char *const s_iconXpm[] = {
	"32 32 4 1",
	"  c None",
	". c black",
	"o c #2060C0",
	"y c #F0D020",
	"                                ",
	"           ..........           ",
	"        ...oooooooooo...        ",
	"       ..oooooooooooooo..       ",
	"      ..oooooooooooooooo..      ",
	"     .oooooooooooooooooooo.     ",
	"    .oooooooooooooooooooooo.    ",
	"   ..oooooooooooooooooooooo..   ",
	"  ..ooooyyyyyyyyyyyyyyyyoooo..  ",
	"  .oooooyyyyyyyyyyyyyyyyooooo.  ",
	"  .oooooyyyyyyyyyyyyyyyyooooo.  ",
	" .oooooooooooooooooooyyyoooooo. ",
	" .oooooooooooooooooyyyyooooooo. ",
	" .ooooooooooooooooyyyooooooooo. ",
	" .oooooooooooooooyyyoooooooooo. ",
	" .oooooooooooooyyyoooooooooooo. ",
	" .ooooooooooooyyyooooooooooooo. ",
	" .ooooooooooyyyooooooooooooooo. ",
	" .oooooooooyyyoooooooooooooooo. ",
	" .oooooooyyyyooooooooooooooooo. ",
	" .ooooooyyyooooooooooooooooooo. ",
	"  .oooooyyyyyyyyyyyyyyyyooooo.  ",
	"  .oooooyyyyyyyyyyyyyyyyooooo.  ",
	"  ..ooooyyyyyyyyyyyyyyyyoooo..  ",
	"   ..oooooooooooooooooooooo..   ",
	"    .oooooooooooooooooooooo.    ",
	"     .oooooooooooooooooooo.     ",
	"      ..oooooooooooooooo..      ",
	"       ..oooooooooooooo..       ",
	"        ...oooooooooo...        ",
	"           ..........           ",
	"                                ",
};

} // End of anonymous namespace

void OSystem_SDL::setupIcon() {
	int w, h, ncols, nbytes;
	if (sscanf(s_iconXpm[0], "%d %d %d %d", &w, &h, &ncols, &nbytes) != 4 || w != 32 || h != 32 ||
	    ncols > 255 || nbytes > 1 || ncols < 0) {
		warning("Could not load the icon (%d %d %d %d)", w, h, ncols, nbytes);
		return;
	}

	// Colours by their pixel character; characters that no line names stay
	// transparent.
	uint32 colorOf[256];
	memset(colorOf, 0, sizeof(colorOf));
	for (int i = 0; i < ncols; i++) {
		unsigned char code = 0;
		char colorText[32];
		const char *line = s_iconXpm[1 + i];
		colorText[0] = '\0';
		if (sscanf(line, "%c c %31s", (char *)&code, colorText) != 2)
			colorText[0] = '\0';
		uint32 col;
		if (!strcmp(colorText, "None")) {
			col = 0;
		} else if (!strcmp(colorText, "black")) {
			col = 0xFF000000;
		} else if (colorText[0] == '#') {
			unsigned int rgb = 0;
			sscanf(colorText + 1, "%06x", &rgb);
			col = rgb | 0xFF000000;
		} else {
			warning("Could not load the icon (%d %s - %s) ", code, colorText, line);
			return;
		}
		colorOf[code] = col;
	}

	uint32 pixels[32 * 32];
	byte mask[32 * 4];
	memset(mask, 0, sizeof(mask));
	for (int y = 0; y < 32; y++) {
		const char *row = s_iconXpm[1 + ncols + y];
		if (strlen(row) < 32) {
			warning("Could not load the icon (row %d)", y);
			return;
		}
		for (int x = 0; x < 32; x++) {
			const uint32 col = colorOf[(unsigned char)row[x]];
			pixels[y * 32 + x] = col;
			if (col & 0xFF000000)
				mask[y * 4 + x / 8] |= 0x80 >> (x % 8);
		}
	}

	SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(pixels, 32, 32, 32, 32 * 4, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);
	if (!icon)
		return;
	SDL_WM_SetIcon(icon, mask);
	SDL_FreeSurface(icon);
}
