#include "actions/Workers.h"

namespace pm::workers {
namespace {

// Made once and never destroyed: a pool destroyed at exit would wait for
// calls still blocked on the desktop.
QThreadPool* makePool(int threads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    return pool;
}

} // namespace

QThreadPool& hostCalls()
{
    static QThreadPool* pool = makePool(8);
    return *pool;
}

QThreadPool& systemControls()
{
    static QThreadPool* pool = makePool(1);
    return *pool;
}

} // namespace pm::workers
