/*
 * Keeps the latest position aside until it is to be shown.
 */
#include "TzProgressBar.h"

void TzProgressBar::SetPosition(int position)
{
    m_held = false;
    setValue(position);
}

void TzProgressBar::HoldPosition(int position)
{
    // A range of 0 to 0 is Qt's busy indicator; any position is accepted then.
    const bool anyRange = minimum() == 0 && maximum() == 0;
    if (!anyRange && (position < minimum() || position > maximum()))
        return;
    m_position = position;
    m_held = true;
}

void TzProgressBar::ShowPosition()
{
    if (!m_held)
        return;
    m_held = false;
    setValue(m_position);
}
