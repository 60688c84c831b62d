/*
 * Races a piece of work against a timer: both end in the same closure, whose shared state lets
 * only the first one through.
 */
#include "core/Deadline.h"

#include "core/Api.h"
#include "core/Timers.h"

#include <QPointer>
#include <QTimer>
#include <memory>

namespace tamvo::app {

void Deadline::run(QObject *context, std::chrono::milliseconds limit, const std::function<void(Finish)> &work,
                   Finish done)
{
    struct State {
        bool over = false;
        QPointer<QTimer> timer;
    };
    auto state = std::make_shared<State>();
    const QPointer<QObject> ctx(context);
    auto end = [state, ctx, done = std::move(done)](const ApiResult &result) {
        if (state->over || !ctx)
            return;
        // Set before `done` runs, so another end from inside it is dropped.
        state->over = true;
        if (state->timer)
            state->timer->stop();
        try {
            done(result);
        } catch (...) {
        }
    };
    // Started before the work, so that work ending at once can still stop it.
    state->timer = Timers::singleShot(context, limit, [end] { end(ApiResult::failure(Api::noConnectionError())); }, Timers::Guard);
    work(end);
}

} // namespace tamvo::app
