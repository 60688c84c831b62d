#pragma once

#include <functional>
#include <memory>

// A serial job queue on its own thread: jobs run one at a time in the order
// submitted. Destroying the queue lets queued jobs run, then ends the thread;
// when destroyed from one of its own jobs, the thread finishes on its own.
class FxSerialQueue {
public:
    explicit FxSerialQueue(const char *name);
    ~FxSerialQueue();
    FxSerialQueue(const FxSerialQueue &) = delete;
    FxSerialQueue &operator=(const FxSerialQueue &) = delete;

    void async(std::function<void()> job);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
