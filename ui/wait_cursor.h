// The wait cursor over every window of the program while a slow step runs (password hashing):
// BeginWait shows it, EndWait takes it back; nested waits count.
#pragma once

namespace ui {

void BeginWait();
void EndWait();

}  // namespace ui
