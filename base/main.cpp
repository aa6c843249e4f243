/*
 * Prints one fixed line and reports success, whatever the arguments.
 */
#include <stdio.h>

int main(int argc, char *argv[]) {
	printf("Zivezez 0.1.0\n");
	return 0;
}
