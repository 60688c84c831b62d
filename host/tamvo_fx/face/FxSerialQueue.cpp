/*
 * Runs submitted jobs one after another on a thread owned by the queue. async() appends under the
 * lock and wakes the thread, which takes a job out under the lock but runs it unlocked, so a job
 * may itself call async(). The destructor sets a flag that the thread acts on once the deque is
 * empty.
 */
#include "FxSerialQueue.h"

#include "FxLog.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

struct FxSerialQueue::State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
};

FxSerialQueue::FxSerialQueue(const char *name) : m_state(std::make_shared<State>())
{
    // The thread keeps the state alive, so it can outlive this object.
    auto state = m_state;
    m_state->thread = std::thread([state] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(state->lock);
                state->wake.wait(guard, [&] { return state->stopping || !state->jobs.empty(); });
                // An empty deque after the wait means stopping is set; while jobs remain they
                // still run.
                if (state->jobs.empty())
                    return;
                job = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            // An exception leaving the thread function would end the process.
            try {
                job();
            } catch (const std::exception &e) {
                fxLog() << "erro na análise: " << e.what();
            } catch (...) {
                fxLog() << "erro na análise";
            }
        }
    });
    // Linux refuses thread names longer than 15 characters.
    pthread_setname_np(m_state->thread.native_handle(), std::string(name).substr(0, 15).c_str());
}

FxSerialQueue::~FxSerialQueue()
{
    {
        std::lock_guard guard(m_state->lock);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    // A thread cannot join itself.
    if (m_state->thread.get_id() == std::this_thread::get_id())
        m_state->thread.detach();
    else
        m_state->thread.join();
}

void FxSerialQueue::async(std::function<void()> job)
{
    {
        std::lock_guard guard(m_state->lock);
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_one();
}
