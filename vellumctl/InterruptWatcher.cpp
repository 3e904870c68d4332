#include "vellumctl/InterruptWatcher.h"

#include <chrono>

namespace {
volatile std::sig_atomic_t g_interrupted = 0;

// The first signal asks for a clean cancel; a second one ends the program at once.
void onSignal(int signal)
{
    if (g_interrupted) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_interrupted = 1;
}
} // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt) : m_onInterrupt(std::move(onInterrupt))
{
    g_interrupted = 0;
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
    // The handler only sets a flag; the cancel itself runs here, where it may lock and allocate.
    m_thread = std::thread([this] {
        while (!m_stop) {
            if (g_interrupted) {
                m_onInterrupt();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

InterruptWatcher::~InterruptWatcher()
{
    m_stop = true;
    m_thread.join();
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
}

bool InterruptWatcher::interrupted() const
{
    return g_interrupted != 0;
}
