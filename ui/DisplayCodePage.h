// Tells the kit to show bytes, and to take typed text back, through the
// process's active code page (CodePage.h). Called once at start-up, before
// any window opens; the code page is looked up at each use, so one chosen
// later (as tests do) is followed.
#pragma once

void UseActiveCodePageForDisplay();
