// The XEmbed tray: a tray host on X11 owns the selection _NET_SYSTEM_TRAY_Sn of the screen.
#pragma once

// Whether a client owns the tray selection of the toolkit's screen now (a round trip).
bool XEmbedTrayManagerPresent();
