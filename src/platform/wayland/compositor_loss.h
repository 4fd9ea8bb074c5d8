// The program's end when the compositor goes away.
#pragma once

// From now on, the toolkit's word that its Wayland connection broke ends the program at once
// with status 1, the word itself on standard error. Without it the toolkit ends the process
// with a status of its own choosing (255 with Qt 6.8, 1 with Qt 6.4). Call before the
// application object exists: the connection is made with it.
void EndWithStatus1WhenTheCompositorGoes();
