#ifndef TEST_SUPPORT_XVFB_SERVER_H
#define TEST_SUPPORT_XVFB_SERVER_H

// An X server of a test's own for runs of the real program on a real
// display: Xvfb on a free display number, ended with the object.
//
//   XServer server;
//   const std::string display = server.start();  // ":5", or empty
//
// Callers skip their test when Xvfb is not installed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

class XServer {
public:
	~XServer() {
		if (_pid > 0) {
			kill(_pid, SIGTERM);
			waitpid(_pid, nullptr, 0);
		}
	}
	// The display name once the server is ready (-displayfd names it), or
	// empty when it did not come up within 20 seconds.
	std::string start() {
		int fds[2];
		if (pipe(fds) != 0)
			return "";
		_pid = fork();
		if (_pid == 0) {
			close(fds[0]);
			const int devnull = open("/dev/null", O_WRONLY);
			dup2(devnull, 1);
			dup2(devnull, 2);
			const std::string fd = std::to_string(fds[1]);
			// -displayfd picks a free display and names it once the server
			// is ready. -noreset: the SDL library opens and closes a first
			// connection to probe the display, which would otherwise reset
			// the server just as the real connection comes.
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
			       "800x600x24", (char *)nullptr);
			_exit(127);
		}
		close(fds[1]);
		std::string number;
		struct pollfd p = { fds[0], POLLIN, 0 };
		const time_t deadline = time(nullptr) + 20;
		while (time(nullptr) <= deadline && number.find('\n') == std::string::npos) {
			if (poll(&p, 1, 200) > 0) {
				char buf[16];
				const ssize_t n = read(fds[0], buf, sizeof(buf));
				if (n <= 0)
					break;
				number.append(buf, n);
			}
		}
		close(fds[0]);
		if (number.find('\n') == std::string::npos)
			return "";
		return ":" + number.substr(0, number.find('\n'));
	}

private:
	pid_t _pid = -1;
};

#endif
