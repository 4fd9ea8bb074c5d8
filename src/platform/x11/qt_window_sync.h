// Makes the X server act on the toolkit's pending window requests (a window just hidden is
// unmapped before the caller goes on).
#pragma once

void SyncQtWindowSystem();
