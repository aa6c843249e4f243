#ifndef FUZZ_FORK_KIT_H
#define FUZZ_FORK_KIT_H

// Runs one input in a child process. Bad game data may rightly end a game
// with a fatal error, which ends the process; so each input runs in a fork
// of the harness, and only a crash, a sanitizer report or a hang of the
// child counts as a finding (the parent traps). The child's coverage
// counters are copied back into the parent's, so the fuzzer still sees
// which paths an input reached.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
//       return ForkFuzz::runInChild([&] {
//           system.setQuitHook(ForkFuzz::publishCounters);  // a fatal error's way out
//           ... run the input ...
//       });
//   }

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

#include <functional>

#include "common/debug.h"

// Every input forks the harness, and a fork copies the page tables of all
// the memory the parent holds: freed memory the sanitizer keeps back to
// catch late uses (256 MB by default) made a fork of a long run several
// times dearer than its input. A smaller reserve still catches a use soon
// after the free. The variable ASAN_OPTIONS overrides this.
extern "C" const char *__asan_default_options() {
	return "quarantine_size_mb=16";
}

namespace ForkFuzz {

// Seconds an input may run before it counts as a hang. A fatal error's
// way out (the console, the platform's quit) takes seconds of its own when
// the tests' fuzz runs share a loaded machine, so this leaves room; it
// stays below libFuzzer's own limit for one input.
const unsigned kDefaultChildSeconds = 20;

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

// A fatal error of the child's game opens no debugger console: nobody
// types into it, and building the GUI for it cost more than most inputs.
inline void openNoDebugger(const char *) {
}

// Runs input once in a child and gives its wait status.
inline int runChildOnce(const std::function<void()> &input, const char *verboseVariable, unsigned childSeconds) {
	if (uint8_t *shared = sharedCounters())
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
		g_fatalErrorDebugger = openNoDebugger;
		if (!getenv(verboseVariable) && !freopen("/dev/null", "w", stdout))
			_exit(0);
		alarm(childSeconds);
		input();
		publishCounters();
		_exit(0);
	}
	int status = 0;
	while (waitpid(child, &status, 0) < 0) {
	}
	return status;
}

// Runs input in a child. verboseVariable names the environment variable
// that keeps the child's standard output.
inline int runInChild(const std::function<void()> &input, const char *verboseVariable = "FUZZ_VERBOSE",
                      unsigned childSeconds = kDefaultChildSeconds) {
	uint8_t *shared = sharedCounters();
	int status = 0;
	// A child that hangs once is run once more: a hang counts as the
	// input's only when it comes back. A child can stall for a reason that
	// is not its input's (a lock another thread of the fuzzer held at the
	// fork, a machine too loaded to run it in time); a real hang runs into
	// libFuzzer's own time limit on the second try.
	for (int attempt = 0; attempt < 2; attempt++) {
		status = runChildOnce(input, verboseVariable, childSeconds);
		if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGALRM)
			break;
		if (attempt == 0)
			fprintf(stderr, "the input hung; running it once more\n");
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

} // End of namespace ForkFuzz

#endif
