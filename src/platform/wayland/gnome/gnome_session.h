// Which session this is, as far as GNOME's own ways matter to the program.
#pragma once

// XDG_CURRENT_DESKTOP names GNOME.
bool OnGnome();

// The compositor draws a screen-sharing indicator into its top bar, and so into every frame of a
// screen cast, while a cast is open: GNOME Shell does. PICTAVAN_CAST_INDICATOR_TEST=1 claims so on
// another compositor, for the rigs' tests of what follows from it.
bool CastIndicatorInFrames();
