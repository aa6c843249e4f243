#ifndef TEST_SUPPORT_SYSTEM_READS_H
#define TEST_SUPPORT_SYSTEM_READS_H

// How many read system calls the process has made, from the kernel's
// count; asking costs reads of its own, so take the difference of two
// counts with nothing between them off a measured one:
//   const long base = systemReadCalls(), asking = systemReadCalls() - base;
//   const long before = systemReadCalls();
//   load();
//   const long reads = systemReadCalls() - before - asking;

#include <stdio.h>

inline long systemReadCalls() {
	FILE *f = fopen("/proc/self/io", "r");
	long n = -1;
	char line[128];
	while (f && fgets(line, sizeof(line), f))
		if (sscanf(line, "syscr: %ld", &n) == 1)
			break;
	if (f)
		fclose(f);
	return n;
}

#endif
