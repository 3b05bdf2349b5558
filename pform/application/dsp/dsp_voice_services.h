// What the voice subsystem offers the platform's audio, tone and RTP
// handlers: it fills the platform's table of voice services (the platform
// sits below and cannot call up) with the channel operations, the codec
// registers and the DSP restart it has. The DSP start-up registers them.
#pragma once

void dsp_register_voice_services();
