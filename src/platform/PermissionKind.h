#pragma once

namespace pm {

// The permissions the program asks for: recording, recognising speech, and
// posting synthetic input.
enum class PermissionKind { microphone, speech, accessibility };

} // namespace pm
