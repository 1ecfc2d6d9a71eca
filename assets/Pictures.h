#pragma once

// Registers the pictures of the windows (":/pictures/play.svg" and the rest) with
// Qt's resource system. Call it once at start, before the first window is built;
// a second call does no harm.
void initPictures();
