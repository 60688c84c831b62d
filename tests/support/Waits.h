#pragma once
// Waits on calls that answer through a callback. The answer is kept apart
// from the caller's frame, so one that comes after the wait gave up writes
// into it and not into a frame that has already returned.
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace tamvo::test {

// What `start` answers within `ms`, or none. `start` gets the callback to
// hand to the call under test.
template <typename T, typename Start> std::optional<T> answerWithin(int ms, Start &&start)
{
    auto answer = std::make_shared<std::optional<T>>();
    start(std::function<void(const T &)>([answer](const T &value) { *answer = value; }));
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, ms))
        return std::nullopt;
    return *answer;
}

// Whether a call that answers with no value (`start` gets its callback) has answered within `ms`.
template <typename Start> bool doneWithin(int ms, Start &&start)
{
    auto done = std::make_shared<bool>(false);
    start(std::function<void()>([done] { *done = true; }));
    return QTest::qWaitFor([&] { return *done; }, ms);
}

} // namespace tamvo::test
