/*
 * Plays Infogrames scores through the mixer from two objects the game owns: a set of instruments
 * and a player built on it. Playing a score loads default instruments if none are held; stopping
 * keeps the player, so the same score can be started again without reading its file.
 */
#include "common/debug.h"
#include "common/file.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "sound/mixer.h"

namespace Gob {

namespace {

enum {
	// The score's tick: 75 interrupts a second.
	kInterruptsPerSecond = 75
};

const char kDefaultInstruments[] = "i1.ins";

} // End of anonymous namespace

void Game::freeInfogrames() {
	_vm->mixer()->stopHandle(_infogramesHandle);
	// The player was built from the instruments, so it goes before them.
	delete _infogramesPlayer;
	_infogramesPlayer = 0;
	delete _infogramesInstruments;
	_infogramesInstruments = 0;
}

void Game::loadInfogramesInstruments(const char *name) {
	_vm->mixer()->stopHandle(_infogramesHandle);
	delete _infogramesPlayer;
	_infogramesPlayer = 0;
	delete _infogramesInstruments;
	_infogramesInstruments = new Audio::Infogrames::Instruments();
	Common::File file;
	// On failure no instruments are kept, which playInfogrames checks for before building a
	// player.
	if (!file.open(name) || !_infogramesInstruments->load(file)) {
		warning("Couldn't load instruments file");
		delete _infogramesInstruments;
		_infogramesInstruments = 0;
	}
}

void Game::playInfogrames(const char *name) {
	debugChannel(1, kDebugMusic, "Playing Infogrames music file \"%s\"", name);
	if (!_infogramesInstruments) {
		loadInfogramesInstruments(kDefaultInstruments);
		if (!_infogramesInstruments)
			return;
	}
	_vm->mixer()->stopHandle(_infogramesHandle);
	delete _infogramesPlayer;
	const int rate = (int)_vm->mixer()->getOutputRate();
	// At an output rate of 44100 this gives 44100 / 75 = 588 samples per tick.
	_infogramesPlayer = new Audio::Infogrames(*_infogramesInstruments, true, rate, rate / kInterruptsPerSecond);
	Common::File file;
	if (!file.open(name) || !_infogramesPlayer->load(file)) {
		warning("Couldn't load infogrames music");
		delete _infogramesPlayer;
		_infogramesPlayer = 0;
		return;
	}
	// The final false leaves the player with the game, which deletes it itself after stopping the
	// handle.
	_vm->mixer()->playInputStream(Audio::Music, &_infogramesHandle, _infogramesPlayer, -1, 255, 0,
	                             false);
}

void Game::startInfogrames() {
	if (!_infogramesPlayer || _vm->mixer()->isSoundHandleActive(_infogramesHandle))
		return;
	// Only a player that loaded its score is kept: it starts over.
	_infogramesPlayer->stopPlay();
	_infogramesPlayer->reset();
	_infogramesPlayer->startPlay();
	_vm->mixer()->playInputStream(Audio::Music, &_infogramesHandle, _infogramesPlayer, -1, 255, 0,
	                             false);
}

void Game::stopInfogrames() {
	_vm->mixer()->stopHandle(_infogramesHandle);
}

} // End of namespace Gob
