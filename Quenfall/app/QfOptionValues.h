// The option values in use, as one value object: loaded by the main window at start,
// changed by the options dialog's OK, read by the operation runner on every connect.
#pragma once

#include "IdTlsTypes.h"

#include <string>

struct TQfOptions {
    bool UsePassivMode = false;
    bool SoundIn = true;
    bool SoundOut = true;
    int ProxyType = 0; // index of the options dialog's list = the engine's proxy kind
    std::string ProxyHost;
    std::string ProxyPort; // as typed; read as a number only when connecting
    std::string ProxyUserName;
    std::string ProxyPassword; // plain in memory, scrambled in the settings file
    bool DoAskServerUpload = false;
    // The protection of a server typed without ftp://, ftpes:// or ftps://: Plain, Auto
    // or Required (settings key "Optionen"/"TlsOhneSchema": 0, 1, 2).
    TIdTlsMode TlsWithoutScheme = TIdTlsMode::Plain;
    // Transfers the queue runs at once, 1 to 10 (settings key "Optionen"/"GleichzeitigeUebertragungen").
    int QueueConnections = 2;

    // The proxy port as a number: 0 when empty, not a decimal number or out of range.
    int ProxyPortNumber() const;
};

// The stored number of a choice of TlsWithoutScheme and back; anything unknown is Plain.
int Qf_TlsChoiceIndex(TIdTlsMode mode);
TIdTlsMode Qf_TlsChoiceMode(int index);
// The settings file's section and key of TlsWithoutScheme.
inline const char* const QfTlsSection = "Optionen";
inline const char* const QfTlsKey = "TlsOhneSchema";
inline const char* const QfQueueConnectionsKey = "GleichzeitigeUebertragungen";

// The one instance the program uses.
extern TQfOptions QfOptions;

// The internet-access question: whether to ask it before connecting, and its last
// answer (true = dial-up).
extern bool InternetQuestion;
extern bool CheckOnlineStatus;

// The names the dialogs and the settings code use, bound to the instance's fields.
inline bool& UsePassivMode = QfOptions.UsePassivMode;
inline bool& SoundIn = QfOptions.SoundIn;
inline bool& SoundOut = QfOptions.SoundOut;
inline int& ProxyType = QfOptions.ProxyType;
inline std::string& ProxyHost = QfOptions.ProxyHost;
inline std::string& ProxyPort = QfOptions.ProxyPort;
inline std::string& ProxyUserName = QfOptions.ProxyUserName;
inline std::string& ProxyPassword = QfOptions.ProxyPassword;
inline bool& DoAskServerUpload = QfOptions.DoAskServerUpload;
inline TIdTlsMode& TlsWithoutScheme = QfOptions.TlsWithoutScheme;
