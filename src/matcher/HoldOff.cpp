#include "matcher/HoldOff.h"

#include <algorithm>
#include <cmath>

namespace pm {

double prefixHoldOffSeconds(const QVariant& stored)
{
    constexpr double fallback = 0.25;
    constexpr double cap = 2.0;
    double ms = 0;
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        ms = stored.toDouble();
        break;
    default:
        return fallback;
    }
    if (std::isnan(ms))
        return fallback;
    return std::max(std::min(ms / 1000.0, cap), 0.0);
}

} // namespace pm
