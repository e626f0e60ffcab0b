/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop: the handler writes the
 * signal's number to a pipe, and a socket notifier on the other end has readPipe emit it as a Qt
 * signal.
 */
#include "quit_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

volatile sig_atomic_t g_writeEnd = -1;

// Async-signal-safe: one write, errno kept for the code it interrupted.
void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0 && ::write(g_writeEnd, &number, 1) < 0) {
        // A full pipe already holds a signal to act on.
    }
    errno = saved;
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals() {
    // Non-blocking at both ends: the handler cannot stall on a full pipe, and readPipe's loop ends
    // once the pipe is empty.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    for (const int signal : kSignals) {
        // SA_RESETHAND restores the default action after one delivery, so a second SIGINT ends the
        // process even if the event loop is stuck.
        handle(signal, onSignal, SA_RESTART | SA_RESETHAND);
    }
}

QuitSignals::~QuitSignals() {
    if (!m_notifier) {
        return;
    }
    // The handlers go first, so that none writes to a closed pipe.
    for (const int signal : kSignals) {
        handle(signal, SIG_DFL, 0);
    }
    g_writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void QuitSignals::readPipe() {
    unsigned char number = 0;
    while (::read(m_pipe[0], &number, 1) == 1) {
        // The first signal is the one remembered, though each one read is emitted.
        if (m_caught == 0) {
            m_caught = number;
        }
        emit received(number);
    }
}
