/*
 * Each setter returns early on an unchanged value and stores a new one before emitting, so a slot
 * that calls the getter sees the new state.
 */
#include "QfSessionState.h"

void TQfSessionState::SetLoggedIn(bool loggedIn)
{
    if (m_loggedIn == loggedIn)
        return;
    m_loggedIn = loggedIn;
    emit LoggedInChanged(loggedIn);
}

void TQfSessionState::SetOnline(TQfOnline online)
{
    if (m_online == online)
        return;
    m_online = online;
    emit OnlineChanged(online);
}

void TQfSessionState::SetCurrentFolder(const std::string& folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    emit CurrentFolderChanged(folder);
}
