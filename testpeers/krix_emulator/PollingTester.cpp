/*
 * Polls the ECU on a thread started by the constructor; Run loops until Stop sets stop_ and joins
 * it. Each pass waits for the ECU on the bus, drops stale frames, sends the request and counts it,
 * and counts the answer only if it equals answer_. The counters are guarded by mutex_, and
 * counted_ wakes the WaitFor callers after each increment.
 */
#include "PollingTester.h"

#include "BusTester.h"

namespace KrixEmu {

PollingTester::PollingTester(KrixEmulator& emulator, Bytes request, Bytes answer,
                             std::chrono::milliseconds answerWait, Observer observer)
    : emulator_(emulator), request_(std::move(request)), answer_(std::move(answer)), answerWait_(answerWait),
      observer_(std::move(observer)), thread_([this] { Run(); }) {}

PollingTester::~PollingTester() { Stop(); }

void PollingTester::Stop() {
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

void PollingTester::Count(std::size_t& counter) {
    {
        std::lock_guard lock(mutex_);
        ++counter;
    }
    // Notified after the lock is released, so a woken waiter need not block on the mutex again.
    counted_.notify_all();
}

// Every wait here is bounded by answerWait_, so a stop is seen within one of them.
void PollingTester::Run() {
    BusTester::Options options;
    options.frameTimeout = answerWait_;
    BusTester tester(emulator_, options);
    while (!stop_.load() && !emulator_.WaitsInterrupted()) {
        // Looping back rechecks stop_ and interrupted waits after each bounded wait.
        if (!emulator_.WaitUntilOnBus(answerWait_))
            continue;
        tester.SkipPending(); // a late answer to an earlier request is not this one's
        if (!tester.CanSend(request_))
            continue;
        Count(sent_);
        const std::optional<Bytes> answer = tester.CanAnswer();
        // A missing or different answer counts as sent but not answered.
        const bool answered = answer && *answer == answer_;
        if (answered)
            Count(answered_);
        tester.ForgetTranscript();
        if (observer_)
            observer_(answered, Sent());
    }
}

std::size_t PollingTester::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t PollingTester::Answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

bool PollingTester::WaitForSent(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate absorbs spurious wake-ups; false only when the timeout passes first.
    return counted_.wait_for(lock, timeout, [&] { return sent_ >= count; });
}

bool PollingTester::WaitForAnswered(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return counted_.wait_for(lock, timeout, [&] { return answered_ >= count; });
}

} // namespace KrixEmu
