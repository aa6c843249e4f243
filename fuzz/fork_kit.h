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
//
// A fork costs more than many inputs (the page tables of a whole engine
// under the sanitizer: 3 to 10 ms). A harness whose input makes afresh all
// it plays (its files, its engine) runs it in a reused child instead, which
// plays one input after another until one ends it:
//
//       return ForkFuzz::runInReusedChild(generation, [&] { ... }, data, size);
//
// - the child plays each later input by calling LLVMFuzzerTestOneInput
//   again, which calls runInReusedChild again: the harness calls it once
//   per input, and puts back before each input what an earlier one changed;
// - generation names what the parent made for the child (a target for one
//   game): a new one ends the child and starts one forked from the parent;
// - a fatal error ends the input, not the child (the hook the game calls
//   on it throws to the child's loop);
// - a crash, a sanitizer report or a hang counts only when the input does
//   it again alone, in a child of its own, so that every finding is one
//   input's.

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "common/debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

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

// Adds what the child reached to the parent's counters. Neither traced nor
// checked by the address sanitizer itself: its loop runs over every counter
// of the program after every input, within the two mappings it reads.
__attribute__((no_sanitize("coverage", "address"))) inline void mergeChildCounters() {
	const uint8_t *shared = sharedCounters();
	if (!shared)
		return;
	uint8_t *own = counters().start;
	const size_t bytes = counterBytes(), words = bytes / sizeof(uint64_t);
	for (size_t i = 0; i < words; i++) {
		uint64_t mine, theirs;
		memcpy(&theirs, shared + i * sizeof(uint64_t), sizeof(theirs));
		if (!theirs)
			continue;
		memcpy(&mine, own + i * sizeof(uint64_t), sizeof(mine));
		mine |= theirs;
		memcpy(own + i * sizeof(uint64_t), &mine, sizeof(mine));
	}
	for (size_t i = words * sizeof(uint64_t); i < bytes; i++)
		own[i] |= shared[i];
}

// For a harness whose game may go on asking the player after a quit (a
// script that saves in a loop, each failure a message waiting for an
// answer): the platform's quit ends the program there, as the real one does.
inline void publishCountersAndEnd() {
	publishCounters();
	_exit(0);
}

inline void dieBySignal() {
	abort();
}

// The folder the children work in: empty, made by the parent and removed
// at once, so that nothing is left of it however the run ends; the parent
// keeps it open for its children to enter. A game looks for many files it
// lacks, and each miss lists the current folder, which in the test run
// holds every harness: a sequence that looked for a missing movie in each
// pass took seconds for it.
inline int childFolder() {
	static int folder = -2;
	if (folder == -2) {
		const char *tmp = getenv("TMPDIR");
		char path[64];
		snprintf(path, sizeof(path), "%s/zzfuzz-XXXXXX", tmp && strlen(tmp) < 40 ? tmp : "/tmp");
		folder = -1;
		if (mkdtemp(path)) {
			folder = open(path, O_RDONLY | O_DIRECTORY);
			rmdir(path);
		}
	}
	return folder;
}

// A fatal error of the child's game opens no debugger console: nobody
// types into it, and building the GUI for it cost more than most inputs.
inline void openNoDebugger(const char *) {
}

// Whether fd goes to /dev/null: libFuzzer's -close_fd_mask=2 has put it
// there and pointed the sanitizers' reports elsewhere.
inline bool writesNowhere(int fd) {
	struct stat out, nowhere;
	return fstat(fd, &out) == 0 && stat("/dev/null", &nowhere) == 0 && S_ISCHR(out.st_mode) &&
	       out.st_rdev == nowhere.st_rdev;
}

// The game's output goes nowhere: its warnings on bad data would fill the
// run's log (a long run wrote gigabytes of them). The sanitizers' reports
// still reach the run's standard error, through a copy of it.
inline void silenceGameOutput() {
	fflush(stdout);
	fflush(stderr);
	if (writesNowhere(STDERR_FILENO))
		return;
	const int reports = dup(STDERR_FILENO);
	if (reports >= 0)
		__sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<uintptr_t>(reports)));
	const int nowhere = open("/dev/null", O_WRONLY);
	if (nowhere < 0)
		_exit(0);
	dup2(nowhere, STDOUT_FILENO);
	if (reports >= 0)
		dup2(nowhere, STDERR_FILENO);
	close(nowhere);
}

// What a child sets up before it plays: a sanitizer report ends it by a
// signal, so that the parent tells it from a fatal error's exit code.
inline void becomeChild(const char *verboseVariable) {
	__sanitizer_set_death_callback(dieBySignal);
	signal(SIGABRT, SIG_DFL);
	signal(SIGALRM, SIG_DFL);
	g_fatalErrorDebugger = openNoDebugger;
	if (childFolder() >= 0 && fchdir(childFolder()) != 0)
		perror("fchdir");
	if (!getenv(verboseVariable))
		silenceGameOutput();
}

// Runs input once in a child and gives its wait status.
inline int runChildOnce(const std::function<void()> &input, const char *verboseVariable, unsigned childSeconds) {
	if (uint8_t *shared = sharedCounters())
		memset(shared, 0, counterBytes());
	childFolder();
	fflush(stdout);
	fflush(stderr);
	pid_t child = fork();
	if (child < 0)
		__builtin_trap();
	if (child == 0) {
		becomeChild(verboseVariable);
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
	mergeChildCounters();
	return 0;
}

// The reused child and what it shares with the parent.
struct ReusedChild {
	pid_t pid = -1;
	unsigned generation = 0;
	int request = -1; // the parent writes a byte for every input
	int reply = -1;   // the child answers kPlayed or kPlayedAndEnds
	uint8_t *input = nullptr; // the input's size, then its bytes
	bool inChild = false;     // true in the child itself
};

const size_t kReusedInputCapacity = 1 << 20;
// A child plays this many inputs at most: what the games leak (and what a
// fatal error left behind) goes with the child.
const int kInputsPerReusedChild = 1000;
const char kPlayed = 1, kPlayedAndEnds = 2;

inline ReusedChild &reusedChild() {
	static ReusedChild c;
	if (!c.input) {
		void *p = mmap(nullptr, sizeof(size_t) + kReusedInputCapacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
		               -1, 0);
		if (p == MAP_FAILED)
			__builtin_trap();
		c.input = (uint8_t *)p;
	}
	return c;
}

// In the reused child a fatal error of the game ends the input, not the
// child: the debugger hook throws past error() to the child's loop, and the
// next input starts its game over. Should what is left of the game break
// the child later, the input that meets it is run alone first.
struct FatalErrorInChild {};

inline void endInputByFatalError(const char *) {
	throw FatalErrorInChild();
}

inline void playToFatalError(const std::function<void()> &play) {
	try {
		play();
	} catch (const FatalErrorInChild &) {
		endFatalErrorInProgress();
	}
}

// The child: plays the input it was made for, then every input the parent
// sends, each under its own time limit, until the parent goes.
[[noreturn]] inline void serveInputs(ReusedChild &c, const std::function<void()> &first, const char *verboseVariable,
                                     unsigned childSeconds) {
	becomeChild(verboseVariable);
	g_fatalErrorDebugger = endInputByFatalError;
	c.inChild = true;
	alarm(childSeconds);
	playToFatalError(first);
	for (int played = 1;; played++) {
		alarm(0);
		publishCounters();
		const char answer = played < kInputsPerReusedChild ? kPlayed : kPlayedAndEnds;
		if (write(c.reply, &answer, 1) != 1 || answer == kPlayedAndEnds)
			_exit(0);
		char go;
		if (read(c.request, &go, 1) != 1)
			_exit(0);
		size_t size;
		memcpy(&size, c.input, sizeof(size));
		// A copy of the input's own size, as the fuzzer gives it, so that
		// the sanitizer sees a read past its end.
		uint8_t *data = new uint8_t[size ? size : 1];
		memcpy(data, c.input + sizeof(size), size);
		memset(counters().start, 0, counterBytes());
		alarm(childSeconds);
		playToFatalError([&] { LLVMFuzzerTestOneInput(data, size); });
		delete[] data;
	}
}

// Waits for the child's end; its wait status.
inline int endReusedChild(ReusedChild &c) {
	close(c.request);
	close(c.reply);
	int status = 0;
	while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
	}
	c.pid = -1;
	return status;
}

inline void startReusedChild(ReusedChild &c, unsigned generation, const std::function<void()> &input,
                             const char *verboseVariable, unsigned childSeconds) {
	int toChild[2], toParent[2];
	if (pipe(toChild) != 0 || pipe(toParent) != 0)
		__builtin_trap();
	// A child gone between two inputs shows as a failed write, not a signal.
	signal(SIGPIPE, SIG_IGN);
	childFolder();
	fflush(stdout);
	fflush(stderr);
	c.pid = fork();
	if (c.pid < 0)
		__builtin_trap();
	if (c.pid == 0) {
		close(toChild[1]);
		close(toParent[0]);
		c.request = toChild[0];
		c.reply = toParent[1];
		serveInputs(c, input, verboseVariable, childSeconds);
	}
	close(toChild[0]);
	close(toParent[1]);
	c.request = toChild[1];
	c.reply = toParent[0];
	c.generation = generation;
}

// Runs input in the reused child, making one when there is none or when
// generation is new; see the top of the file.
inline int runInReusedChild(unsigned generation, const std::function<void()> &input, const uint8_t *data, size_t size,
                            const char *verboseVariable = "FUZZ_VERBOSE",
                            unsigned childSeconds = kDefaultChildSeconds) {
	ReusedChild &c = reusedChild();
	if (c.inChild) {
		input();
		return 0;
	}
	if (size > kReusedInputCapacity)
		return runInChild(input, verboseVariable, childSeconds);
	if (c.pid >= 0 && c.generation != generation)
		endReusedChild(c);
	if (uint8_t *shared = sharedCounters())
		memset(shared, 0, counterBytes());
	if (c.pid >= 0) {
		memcpy(c.input, &size, sizeof(size));
		memcpy(c.input + sizeof(size), data, size);
		const char go = 1;
		if (write(c.request, &go, 1) != 1)
			endReusedChild(c);
	}
	if (c.pid < 0)
		startReusedChild(c, generation, input, verboseVariable, childSeconds);
	char answer = 0;
	ssize_t got;
	while ((got = read(c.reply, &answer, 1)) < 0 && errno == EINTR) {
	}
	if (got == 1) {
		if (answer == kPlayedAndEnds)
			endReusedChild(c);
		mergeChildCounters();
		return 0;
	}
	// The child ended during the input: a fatal error of the game is a right
	// answer, its counters are published.
	const int status = endReusedChild(c);
	if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) {
		mergeChildCounters();
		return 0;
	}
	// A crash or a hang: a finding only when the input does it alone.
	fprintf(stderr, "the input ended a reused child (%s %d); running it alone\n",
	        WIFSIGNALED(status) ? "signal" : "exit code", WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
	runInChild(input, verboseVariable, childSeconds);
	fprintf(stderr, "alone the input played: what ended the child came of the inputs before it\n");
	return 0;
}

} // End of namespace ForkFuzz

#endif
