/*
 * Provides the shared loggers, one subsystem with a category each. Every accessor holds its logger
 * in a function-local static, so it is built once on the first call, even with several threads,
 * and later calls return the same object.
 */
#include "base/AppLog.h"

namespace pm::appLog {

namespace {

Logger make(const char* category) { return Logger(QString::fromLatin1(subsystem), QString::fromLatin1(category)); }

} // namespace

QStringList programRoots() { return {QString::fromLatin1(subsystem), QString::fromLatin1(moduleRoot)}; }

const Logger& coordinator()
{
    static const Logger logger = make("coordinator");
    return logger;
}

const Logger& speech()
{
    static const Logger logger = make("speech");
    return logger;
}

const Logger& matcher()
{
    static const Logger logger = make("matcher");
    return logger;
}

const Logger& hud()
{
    static const Logger logger = make("hud");
    return logger;
}

const Logger& permissions()
{
    static const Logger logger = make("permissions");
    return logger;
}

} // namespace pm::appLog
