#pragma once

#include "core/EngineTypes.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>

namespace pm::workers {

// Short blocking host calls (posting keys, opening, application checks).
QThreadPool& hostCalls();
// The system controls, one at a time in the order asked, as a desktop
// expects of one user's commands (two volume steps never interleave).
QThreadPool& systemControls();

// Runs `work` on the pool; an exception in it fails the future with it.
template <typename T>
QFuture<T> run(QThreadPool& pool, std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace pm::workers
