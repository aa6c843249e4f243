#ifndef FUZZ_KLERM_FUZZ_H
#define FUZZ_KLERM_FUZZ_H

// Runs one Klerm input in a child process. Bad game data may rightly end
// the game with a fatal error, which ends the process; so each input runs
// in a fork of the harness, and only a crash, a sanitizer report or a hang
// of the child counts as a finding (the parent traps). The child's coverage
// counters are copied back into the parent's, so the fuzzer still sees
// which paths an input reached.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
//       return KlermFuzz::playInChild([&](KlermTarget &t) { ... write the game ... }, 10);
//   }
//
// A harness writes its seeds when KLERM_SEEDS names a folder:
//   KLERM_SEEDS=<dir> fuzz_klerm_<what> -runs=0

#include <elf.h>
#include <link.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/events.h"
#include "test/engines/klerm/klerm_target.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace KlermFuzz {

// Seconds an input may run before it counts as a hang. A fatal error's
// way out (the console, the platform's quit) takes seconds of its own when
// the tests' fuzz runs share a loaded machine, so this leaves room; it
// stays below libFuzzer's own limit for one input.
const unsigned kChildSeconds = 20;
// A dialog waiting this many GUI passes gets an Escape.
const int kWaitsBeforeEscape = 50;

// The coverage counters of the program: the section "__sancov_cntrs" of
// its own file, where the program was loaded.
struct Counters {
	uint8_t *start = nullptr;
	size_t size = 0;
};

inline int firstObjectBase(struct dl_phdr_info *info, size_t, void *base) {
	*(ElfW(Addr) *)base = info->dlpi_addr;
	return 1;
}

inline Counters findCounters() {
	Counters c;
	FILE *f = fopen("/proc/self/exe", "rb");
	if (!f)
		return c;
	ElfW(Ehdr) header;
	std::vector<ElfW(Shdr)> sections;
	std::vector<char> names;
	if (fread(&header, sizeof(header), 1, f) == 1 && header.e_shentsize == sizeof(ElfW(Shdr)) &&
	    header.e_shstrndx < header.e_shnum) {
		sections.resize(header.e_shnum);
		if (fseek(f, (long)header.e_shoff, SEEK_SET) != 0 ||
		    fread(sections.data(), sizeof(ElfW(Shdr)), sections.size(), f) != sections.size())
			sections.clear();
	}
	if (!sections.empty()) {
		const ElfW(Shdr) &strings = sections[header.e_shstrndx];
		names.resize(strings.sh_size + 1, 0);
		if (fseek(f, (long)strings.sh_offset, SEEK_SET) != 0 || fread(names.data(), 1, strings.sh_size, f) != strings.sh_size)
			names.clear();
	}
	fclose(f);
	ElfW(Addr) base = 0;
	dl_iterate_phdr(firstObjectBase, &base);
	for (const ElfW(Shdr) &s : sections) {
		if (s.sh_name < names.size() && !strcmp(&names[s.sh_name], "__sancov_cntrs")) {
			c.start = (uint8_t *)(base + s.sh_addr);
			c.size = s.sh_size;
		}
	}
	return c;
}

inline const Counters &counters() {
	static const Counters c = findCounters();
	return c;
}

inline size_t counterBytes() {
	return counters().size;
}

// Shared with the children: their counters at their end.
inline uint8_t *sharedCounters() {
	static uint8_t *shared = nullptr;
	if (!shared && counterBytes()) {
		void *p = mmap(nullptr, counterBytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		if (p != MAP_FAILED)
			shared = (uint8_t *)p;
	}
	return shared;
}

// The child calls this on every way out that is not a finding: a normal end
// and the quit of a fatal error.
inline void publishCounters() {
	if (uint8_t *shared = sharedCounters())
		memcpy(shared, counters().start, counterBytes());
}

inline void dieBySignal() {
	abort();
}

inline int runInChild(const std::function<void()> &input) {
	uint8_t *shared = sharedCounters();
	if (shared)
		memset(shared, 0, counterBytes());
	fflush(stdout);
	fflush(stderr);
	pid_t child = fork();
	if (child < 0)
		__builtin_trap();
	if (child == 0) {
		// A sanitizer report ends the child by a signal, so that the parent
		// tells it from a fatal error's exit code.
		__sanitizer_set_death_callback(dieBySignal);
		signal(SIGABRT, SIG_DFL);
		signal(SIGALRM, SIG_DFL);
		if (!getenv("KLERM_FUZZ_VERBOSE") && !freopen("/dev/null", "w", stdout))
			_exit(0);
		alarm(kChildSeconds);
		input();
		publishCounters();
		_exit(0);
	}
	int status = 0;
	while (waitpid(child, &status, 0) < 0) {
	}
	if (WIFSIGNALED(status)) {
		fprintf(stderr, "the input ended the game by signal %d%s\n", WTERMSIG(status),
		        WTERMSIG(status) == SIGALRM ? " (a hang)" : "");
		__builtin_trap();
	}
	// 0: the input played; 1: a fatal error of the game.
	if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
		fprintf(stderr, "the input ended the game with exit code %d\n", WEXITSTATUS(status));
		__builtin_trap();
	}
	if (shared) {
		for (size_t i = 0; i < counterBytes(); i++)
			counters().start[i] |= shared[i];
	}
	return 0;
}

// Plays the game that write puts into the target's directory: init, the
// boot script and a number of frames, in a child.
inline int playInChild(const std::function<void(KlermTarget &)> &write, int frames) {
	return runInChild([&] {
		KlermTarget t;
		t.system.setQuitHook(publishCounters);
		write(t);
		Klerm::KlermEngine *e = t.start();
		if (!e)
			return;
		// Many inputs loop without a break: stop them early.
		e->_maxOpcodesWithoutBreak = 100000;
		// The frames here do not wait; a wait is a dialog's (a message, the
		// pause) waiting for the player, who answers with Escape.
		int waits = 0;
		t.system.setDelayHook([&](uint) {
			if (++waits % kWaitsBeforeEscape == 0) {
				t.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
				t.system.pushEvent(TestSystem::keyUp(Common::KEYCODE_ESCAPE, 27));
			}
		});
		e->runBootscript();
		for (int frame = 0; frame < frames && !e->_quitFlag; frame++) {
			waits = 0;
			e->runFrame(1);
		}
	});
}

// Puts the input in place of the data of the seed's block inside a game
// file, cut or padded to the seed's size, so that the directories that
// point into the file stay right.
inline void replaceBlockBody(std::vector<uint8_t> &file, const std::vector<uint8_t> &seedBlock, const uint8_t *data,
                             size_t size) {
	auto at = std::search(file.begin(), file.end(), seedBlock.begin(), seedBlock.end());
	if (at == file.end())
		return;
	std::vector<uint8_t> body(data, data + size);
	body.resize(seedBlock.size() - 8, 0);
	std::copy(body.begin(), body.end(), at + 8);
}

inline void writeSeed(const char *dir, const char *name, const std::vector<uint8_t> &bytes) {
	FILE *f = fopen((std::string(dir) + "/" + name).c_str(), "wb");
	if (!f)
		return;
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

inline void writeSeedsOnRequest(void (*writeSeeds)(const char *dir)) {
	if (const char *dir = getenv("KLERM_SEEDS"))
		writeSeeds(dir);
}

} // End of namespace KlermFuzz

#endif
