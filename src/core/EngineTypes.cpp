/*
 * Defines equality for recognised text, match events and action errors, passing their strings
 * through textEquals and comparing the other fields with ==.
 */
#include "core/EngineTypes.h"

#include "core/Text.h"

namespace pm {

bool operator==(const RecognizedText& a, const RecognizedText& b)
{
    return textEquals(a.text, b.text) && a.isFinal == b.isFinal && a.timestamp == b.timestamp
        && a.mayTrigger == b.mayTrigger && a.proposal == b.proposal;
}

bool operator==(const MatchEvent& a, const MatchEvent& b)
{
    return a.phrase == b.phrase && a.matchedAt == b.matchedAt && textEquals(a.recognizedText, b.recognizedText);
}

namespace action_errors {
// ActionError compares its variants, which call these operators once both sides hold the same
// alternative. They stay in this namespace so that argument-dependent lookup finds them.
bool operator==(const AppNotInstalled& a, const AppNotInstalled& b) { return textEquals(a.bundleID, b.bundleID); }
bool operator==(const LaunchTimeout& a, const LaunchTimeout& b) { return textEquals(a.bundleID, b.bundleID); }
bool operator==(const Unknown& a, const Unknown& b) { return textEquals(a.message, b.message); }
bool operator==(const PostEventDenied& a, const PostEventDenied& b) { return textEquals(a.reason, b.reason); }
} // namespace action_errors

} // namespace pm
