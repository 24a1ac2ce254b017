// A bounded wait for tests: polls a condition once a millisecond. The bound is no timing check; it
// only turns a hang into a failure that names what never finished.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

template <class CONDITION>
::testing::AssertionResult WaitFor(CONDITION done, const std::string& what, int tries = 30000)
{
    for (int i = 0; i < tries; i++) {
        if (done()) return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (done()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " never finished";
}
