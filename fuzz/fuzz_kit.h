#ifndef FUZZ_FUZZ_KIT_H
#define FUZZ_FUZZ_KIT_H

// What every harness shares: one check that stops the run where it fails,
// one platform whose quit stops it too, and the input split into its parts.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
//       fuzzSystem();                             // g_system for the run
//       FuzzInput input(data, size);
//       const uint8_t control = input.frontByte();
//       std::vector<byte> file = input.rest();
//       fuzzCheck(decoded.size() <= limit);       // a trap: the fuzzer keeps the input
//       return 0;
//   }
//
// - fuzzCheck traps, so that the fuzzer reports the input and the stack of
//   the broken promise, as it does for a crash.
// - fuzzSystem is the kit's TestSystem, made on first use and kept for the
//   run (the program-wide event manager stays bound to the first system
//   that asked for it), with the options given then; its quit traps, since
//   only a fatal error asks to quit.
// - FuzzInput takes the parts from the front, one after another, so that
//   a seed file reads as its parts in the order they lie in it.

#include <fuzzer/FuzzedDataProvider.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "common/types.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

// A harness's seed file, written by its own writers: dir/name.
inline void writeSeedFile(const char *dir, const char *name, const std::vector<uint8_t> &bytes) {
	FILE *f = fopen((std::string(dir) + "/" + name).c_str(), "wb");
	if (!f)
		return;
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

// Writes a harness's seeds into the folder the environment variable names,
// when it is set: FOO_SEEDS=<dir> fuzz_foo -runs=0.
inline void writeSeedsOnRequest(const char *variable, void (*writeSeeds)(const char *dir)) {
	if (const char *dir = getenv(variable))
		writeSeeds(dir);
}

// Writes an input's file into a folder as a new file. A file cut to
// nothing and written again is written out to the disk before the write
// returns (so that a program that rewrites a file in place keeps its
// contents over a crash): written so for every input, that took most of
// some inputs' time.
inline void writeFileAnew(const TempDir &dir, const std::string &name, const void *data, size_t size) {
	unlink(dir.file(name).c_str());
	dir.writeFile(name, data, size);
}

inline void writeFileAnew(const TempDir &dir, const std::string &name, const std::vector<byte> &bytes) {
	writeFileAnew(dir, name, bytes.data(), bytes.size());
}

inline void fuzzCheck(bool condition) {
	if (!condition)
		__builtin_trap();
}

inline TestSystem::Options fuzzSystemOptions() {
	TestSystem::Options options;
	options.trapOnQuit = true;
	return options;
}

inline TestSystem &fuzzSystem(const TestSystem::Options &options = fuzzSystemOptions()) {
	static TestSystem *system = new TestSystem(options);
	return *system;
}

class FuzzInput : public FuzzedDataProvider {
public:
	FuzzInput(const uint8_t *data, size_t size) : FuzzedDataProvider(data, size), _size(size) {}

	size_t size() const { return _size; }
	// The next byte; 0 once the input has ended.
	uint8_t frontByte() {
		const std::vector<uint8_t> b = ConsumeBytes<uint8_t>(1);
		return b.empty() ? 0 : b[0];
	}
	// The next two bytes, big-endian.
	uint16 frontBE16() {
		const uint16 high = frontByte();
		return (uint16)(high << 8 | frontByte());
	}
	// The next n bytes, fewer where the input ends.
	std::vector<byte> front(size_t n) { return ConsumeBytes<byte>(n); }
	std::vector<byte> rest() { return ConsumeRemainingBytes<byte>(); }

private:
	size_t _size;
};

#endif
