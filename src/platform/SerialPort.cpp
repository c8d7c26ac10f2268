#include "SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace plat {
namespace {

speed_t BaudConstant(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool SetRawTerminal(int fd, int baud, bool evenParity) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | PARMRK | ISTRIP | IGNBRK | BRKINT | INLCR | IGNCR | ICRNL);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARODD | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (evenParity) {
        t.c_cflag |= PARENB;
        t.c_iflag |= INPCK;
    } else {
        t.c_cflag &= ~PARENB;
        t.c_iflag &= ~INPCK;
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, BaudConstant(baud));
    cfsetospeed(&t, BaudConstant(baud));
    if (tcsetattr(fd, TCSANOW, &t) == 0)
        return true;
    // A pseudo-terminal has no parity: when parity was all that differed,
    // nothing could be applied and the call reports EINVAL. Raw without
    // parity is what such a line can do.
    if (errno != EINVAL || !evenParity)
        return false;
    t.c_cflag &= ~PARENB;
    t.c_iflag &= ~INPCK;
    if (tcsetattr(fd, TCSANOW, &t) == 0)
        return true;
    termios now{};
    return errno == EINVAL && tcgetattr(fd, &now) == 0 && !(now.c_lflag & (ICANON | ECHO | ISIG)) &&
           !(now.c_iflag & (IXON | ICRNL)) && (now.c_cflag & CSIZE) == CS8;
}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open(const std::string& path, std::string& error, int baud) {
    Close();
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(path.c_str());
        return false;
    }
    if (!isatty(fd)) {
        error = path + ": not a terminal";
        ::close(fd);
        return false;
    }
    // Another process of ours holding the line is refused here; TIOCEXCL
    // keeps out everyone else who opens the device after us.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = Reason(path.c_str());
        ::close(fd);
        return false;
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        error = Reason("TIOCEXCL");
        ::close(fd);
        return false;
    }
    if (!SetRawTerminal(fd, baud, true)) {
        error = Reason("tcsetattr");
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    // DTR on, RTS off; a pseudo-terminal has no modem lines, which is fine.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &dtr);
    ioctl(fd, TIOCMBIC, &rts);
    tcflush(fd, TCIOFLUSH);
    Fd = fd;
    return true;
}

void TSerialPort::Attach(int fd) {
    Close();
    Fd = fd;
}

void TSerialPort::Close() {
    if (Fd < 0)
        return;
    // The exclusive flag outlives our descriptor while the other end keeps
    // the line open (a simulator's pty); clear it so the next open works.
    ioctl(Fd, TIOCNXCL);
    flock(Fd, LOCK_UN);
    ::close(Fd);
    Fd = -1;
}

int TSerialPort::Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) {
    if (Fd < 0)
        return -1;
    const std::int64_t deadline = NowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        ssize_t n = ::read(Fd, buffer, count);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        std::int64_t left = deadline - NowMs();
        if (left <= 0)
            return 0;
        pollfd p{Fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return -1;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return -1;
        // POLLHUP without data: the other end is gone for now; keep waiting
        // out the time-out rather than spinning.
        if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            left = deadline - NowMs();
            if (left > 0)
                ::poll(nullptr, 0, static_cast<int>(left > 20 ? 20 : left));
        }
    }
}

int TSerialPort::Write(const std::uint8_t* data, std::size_t count, int timeoutMs) {
    if (Fd < 0)
        return -1;
    const std::int64_t deadline = NowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(Fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return done ? static_cast<int>(done) : -1;
        std::int64_t left = deadline - NowMs();
        if (left <= 0)
            break;
        pollfd p{Fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
    }
    return static_cast<int>(done);
}

bool TSerialPort::Purge() {
    return Fd >= 0 && tcflush(Fd, TCIOFLUSH) == 0;
}

bool TSerialPort::ModemLines(TModemLines& lines) {
    lines = {};
    int bits = 0;
    if (Fd < 0 || ioctl(Fd, TIOCMGET, &bits) != 0)
        return false;
    lines.Cts = bits & TIOCM_CTS;
    lines.Dsr = bits & TIOCM_DSR;
    lines.Ring = bits & TIOCM_RNG;
    lines.Dcd = bits & TIOCM_CAR;
    return true;
}

bool OpenPseudoTerminal(int& master, std::string& slavePath, std::string& error) {
    master = -1;
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        error = Reason("pseudo-terminal");
        ::close(fd);
        return false;
    }
    // The line settings live on the slave: make it raw before anyone opens
    // it, and the master too for good measure.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = Reason(name);
        ::close(fd);
        return false;
    }
    bool ok = SetRawTerminal(slave, 9600, false) && SetRawTerminal(fd, 9600, false);
    ::close(slave);
    if (!ok) {
        error = Reason("tcsetattr");
        ::close(fd);
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    master = fd;
    slavePath = name;
    return true;
}

}  // namespace plat
