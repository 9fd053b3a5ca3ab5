#pragma once
// A status the library answers at once, polled until it says something other than busy.
#include <chrono>
#include <thread>

// Generous: only a broken link comes near it; never a measure of speed.
inline constexpr std::chrono::seconds PollLimit{30};

// poll() until it answers other than busy or limit has passed, pausing between two polls (a
// pause of zero polls back to back); its last answer.
template <typename F, typename Busy>
auto PollWhile(F poll, Busy busy, std::chrono::microseconds pause,
               std::chrono::steady_clock::duration limit = PollLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto r = poll();
    while (r == busy && std::chrono::steady_clock::now() < end) {
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        r = poll();
    }
    return r;
}
