/* A player's hand for runs of the real programs: loaded before the graphics
 * library (LD_PRELOAD), it answers SDL_PollEvent from a script of steps
 * while the script lasts, then passes the library's own events on.
 *
 *   ZZ_INPUT_SCRIPT="wait 500;click 120 80;key 27;shot /tmp/a.bmp;quit"
 *
 * wait MS     lets MS milliseconds of the program's own time pass
 * click X Y   a left tap at window pixel (X, Y): move, press, release
 * press X Y   move there and press the left button; release X Y lets it go
 *             (with a wait between: a click that games taking one mouse
 *             event a frame see whole)
 * key SYM     a key press and release (SDL key symbol, its own character)
 * shot PATH   writes the window's picture as a BMP file
 * quit        the window's close request
 *
 * Each event goes out on its own poll, a step starts when the one before it
 * is done, and a step the script cannot read ends the script. */

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*PollEventFunction)(SDL_Event *);

static const char *s_next;    /* the unread rest of the script */
static int s_started;
static Uint32 s_waitUntil;
static SDL_Event s_pending[4];
static int s_pendingCount, s_pendingSent;

static void queueEvent(const SDL_Event *event) {
	if (s_pendingCount < 4)
		s_pending[s_pendingCount++] = *event;
}

static void queueButton(Uint8 type, int x, int y) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = type;
	ev.button.type = type;
	ev.button.button = SDL_BUTTON_LEFT;
	ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
	ev.button.x = (Uint16)x;
	ev.button.y = (Uint16)y;
	queueEvent(&ev);
}

static void queueMotion(int x, int y) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_MOUSEMOTION;
	ev.motion.type = SDL_MOUSEMOTION;
	ev.motion.x = (Uint16)x;
	ev.motion.y = (Uint16)y;
	queueEvent(&ev);
}

static void queueKey(Uint8 type, int symbol) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = type;
	ev.key.type = type;
	ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = (SDLKey)symbol;
	ev.key.keysym.unicode = (Uint16)(symbol < 256 ? symbol : 0);
	queueEvent(&ev);
}

/* Reads the next step; zero when the script is over. */
static int startStep(void) {
	char word[16];
	int used = 0;
	while (s_next && (*s_next == ';' || *s_next == ' '))
		s_next++;
	if (!s_next || !*s_next || sscanf(s_next, "%15s%n", word, &used) != 1) {
		s_next = NULL;
		return 0;
	}
	const char *args = s_next + used;
	const char *end = strchr(args, ';');
	s_next = end ? end : args + strlen(args);

	int a = 0, b = 0;
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	s_pendingCount = s_pendingSent = 0;
	if (!strcmp(word, "wait") && sscanf(args, "%d", &a) == 1) {
		s_waitUntil = SDL_GetTicks() + (Uint32)a;
	} else if (!strcmp(word, "click") && sscanf(args, "%d %d", &a, &b) == 2) {
		queueMotion(a, b);
		queueButton(SDL_MOUSEBUTTONDOWN, a, b);
		queueButton(SDL_MOUSEBUTTONUP, a, b);
	} else if (!strcmp(word, "press") && sscanf(args, "%d %d", &a, &b) == 2) {
		queueMotion(a, b);
		queueButton(SDL_MOUSEBUTTONDOWN, a, b);
	} else if (!strcmp(word, "release") && sscanf(args, "%d %d", &a, &b) == 2) {
		queueButton(SDL_MOUSEBUTTONUP, a, b);
	} else if (!strcmp(word, "key") && sscanf(args, "%d", &a) == 1) {
		queueKey(SDL_KEYDOWN, a);
		queueKey(SDL_KEYUP, a);
	} else if (!strcmp(word, "shot")) {
		char path[512];
		size_t n = (size_t)(s_next - args);
		while (n > 0 && args[0] == ' ') {
			args++;
			n--;
		}
		if (n >= sizeof(path))
			n = sizeof(path) - 1;
		memcpy(path, args, n);
		path[n] = '\0';
		SDL_Surface *screen = SDL_GetVideoSurface();
		if (screen)
			SDL_SaveBMP(screen, path);
	} else if (!strcmp(word, "quit")) {
		ev.type = SDL_QUIT;
		ev.quit.type = SDL_QUIT;
		queueEvent(&ev);
	} else {
		fprintf(stderr, "input script: cannot read '%s'\n", word);
		s_next = NULL;
		return 0;
	}
	return 1;
}

int SDL_PollEvent(SDL_Event *event) {
	static PollEventFunction realPollEvent;
	if (!realPollEvent)
		realPollEvent = (PollEventFunction)dlsym(RTLD_NEXT, "SDL_PollEvent");
	if (!s_started) {
		s_started = 1;
		s_next = getenv("ZZ_INPUT_SCRIPT");
		if (s_next)
			startStep();
	}
	while (s_next) {
		if (s_pendingSent < s_pendingCount) {
			if (event)
				*event = s_pending[s_pendingSent];
			s_pendingSent++;
			return 1;
		}
		if ((Sint32)(SDL_GetTicks() - s_waitUntil) < 0)
			break;
		if (!startStep())
			break;
	}
	return realPollEvent ? realPollEvent(event) : 0;
}
