#pragma once
// A tester that keeps polling the ECU on the emulated bus, as a workshop tester does: whenever
// the ECU is on the bus it sends its request and waits a short while for the answer, and sends
// again as soon as the answer came or the wait ran out. Nobody answering does not stop it, so
// the device keeps delivering its frames to the host whatever the host is doing. It counts the
// requests sent and the answers that were the expected one, until it is stopped.
#include "KrixEmulator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace KrixEmu {

class PollingTester {
public:
    static constexpr std::chrono::milliseconds DefaultAnswerWait{50};
    // Told after each request whether it was answered as expected, with the requests sent so far;
    // runs on the polling thread.
    using Observer = std::function<void(bool answered, std::size_t sent)>;

    // CAN messages (the ISO 15765-2 framing is the tester's); starts polling at once.
    PollingTester(KrixEmulator& emulator, Bytes request, Bytes answer,
                  std::chrono::milliseconds answerWait = DefaultAnswerWait, Observer observer = {});
    ~PollingTester(); // Stop()
    PollingTester(const PollingTester&) = delete;
    PollingTester& operator=(const PollingTester&) = delete;

    // Ends the polling and joins its thread: the counts hold still from then on. Once is enough;
    // a second call does nothing.
    void Stop();

    std::size_t Sent() const;
    std::size_t Answered() const;
    // Wait until that many requests were sent, or answered as expected, in all; false when the
    // count was not reached in time.
    bool WaitForSent(std::size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForAnswered(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void Run();
    void Count(std::size_t& counter);

    KrixEmulator& emulator_;
    const Bytes request_;
    const Bytes answer_;
    const std::chrono::milliseconds answerWait_;
    const Observer observer_;

    mutable std::mutex mutex_;
    mutable std::condition_variable counted_;
    std::size_t sent_ = 0;
    std::size_t answered_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: it starts once everything above exists
};

} // namespace KrixEmu
