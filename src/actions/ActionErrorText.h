#pragma once

#include "core/EngineTypes.h"

#include <QString>

namespace pm {

// The error in its plain text form, the case name with its values in
// parentheses: `unknown("text")`, `appNotInstalled(bundleID: "org.x")`,
// `postEventDenied`. Used in log lines and test messages, and shown to the
// user after a test run, so a quoted text shows exactly what it holds on one
// line: \\ \" \' for the backslash and the quotation marks, \0 \t \n \r, and
// \u{XX} (upper-case hexadecimal, at least two digits) for every other scalar
// that is not a visible character of its own: controls, format characters
// (bidirectional overrides, zero-width characters), line and paragraph
// separators, spaces other than U+0020, lone surrogates and unassigned code
// points, and a combining mark that would sit on a quotation mark or an
// escape. Markup stays as it is: the text is plain, never rich text.
QString describe(const ActionError& error);
QString describe(const ActionResult& result);

// The error in words for the user: the message of an `unknown` error, a
// sentence for the others; a character that would not be seen (as above,
// but quotation marks and backslashes stay as they are) is an escape.
QString userText(const ActionError& error);

// The usual wording: a failure that carries only a text.
inline ActionResult failureText(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

} // namespace pm
