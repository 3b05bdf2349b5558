// A recording stand-in for the voice subsystem's services, registered with
// the platform through its own door (platform_register_voice), as the voice
// subsystem registers itself when it starts. Every call is recorded as
// "name(arg, ...)" in platform_double's call list.
#pragma once

namespace voice_double {
// Registers the stand-in (every service) and clears the call list.
void install();
// Unregisters: the platform's requests are dropped again.
void remove();
}  // namespace voice_double
