// What the window shows of the remote session: logged in or not, online or offline,
// the server folder the user is in. Changed here only; the widgets follow the signals
// (the "Trennen" button, the status bar's first panel, the server folder field).
#pragma once

#include <QObject>

#include <string>

// The status bar's first panel: empty until the first connect, then "online" or "offline".
enum class TQfOnline { Unknown, Online, Offline };

class TQfSessionState : public QObject {
    Q_OBJECT
public:
    explicit TQfSessionState(QObject* parent = nullptr) : QObject(parent) {}

    bool LoggedIn() const { return m_loggedIn; }
    void SetLoggedIn(bool loggedIn);

    TQfOnline Online() const { return m_online; }
    void SetOnline(TQfOnline online);

    // The folder every server action starts in (the user may also type one).
    const std::string& CurrentFolder() const { return m_folder; }
    void SetCurrentFolder(const std::string& folder);

signals:
    void LoggedInChanged(bool loggedIn);
    void OnlineChanged(TQfOnline online);
    void CurrentFolderChanged(const std::string& folder);

private:
    bool m_loggedIn = false;
    TQfOnline m_online = TQfOnline::Unknown;
    std::string m_folder;
};
