#include "special_merge/special_merge_link.h"

#include "shared/app_state.h"

namespace vtr {

namespace {
int g_modePosition = 0;
} // namespace

int specialMergeModePosition()
{
    return g_modePosition;
}
void setSpecialMergeModePosition(int position)
{
    g_modePosition = position;
}

bool isAudioMergeMode(int position)
{
    return position >= 8 && position <= 10;
}

bool audioMergeModeActive()
{
    return appState().specialMergeMode && isAudioMergeMode(g_modePosition);
}

} // namespace vtr
