/*
 * Holds the special-merge mode in a file-local value set from a list position; audio mode also
 * needs appState's open flag.
 */
#include "special_merge/special_merge_link.h"

#include "shared/app_state.h"

namespace vtr {

namespace {
MergeMode g_mode = MergeMode::FixedAd;
} // namespace

MergeMode specialMergeMode()
{
    return g_mode;
}

void setSpecialMergeModePosition(int position)
{
    g_mode = mergeModeAt(position);
}

bool audioMergeModeActive()
{
    return appState().specialMergeMode && isAudioOutputMode(g_mode);
}

} // namespace vtr
