#pragma once

#include <QString>

namespace vtr {

// Makes `to` a runnable copy of `from` (owner read, write, execute). The copy
// is made beside the target and renamed over it, so a copy that fails leaves
// an older one as it was, and a tool of the older copy may still be running.
// The copy gets the source's modification time; a target that already has
// the source's size and modification time and can be run is taken as that
// copy and left alone, which spares the copy at every start. False when no
// runnable copy is there afterwards.
bool refreshRunnableCopy(const QString &from, const QString &to);

} // namespace vtr
