/*
 * Decides between SFTP and FTP for an address and copies a parsed SFTP address into the login.
 */
#include "QfServerAddress.h"

#include "IdSFTPAddress.h"

TQfProtocol Qf_ServerProtocol(const std::string& text)
{
    // FTP is the fallback, not a checked result: the text may still fail to parse.
    return IdIsSFTPAddress(text) ? TQfProtocol::Sftp : TQfProtocol::Ftp;
}

bool Qf_ParseSftpServerField(const std::string& text, TIdSessionLogin& login, std::string* error)
{
    TIdSFTPAddress address;
    std::string why;
    if (!IdParseSFTPAddress(text, address, &why)) {
        if (error)
            *error = "Die Adresse \xE2\x80\x9E" + text +
                     "\xE2\x80\x9C im Feld \xE2\x80\x9EServer\xE2\x80\x9C ist ung"
                     "\xC3\xBCltig: " +
                     why + " (Beispiel: sftp://sftp.example.org:2222)";
        return false;
    }
    // Copied only after the parse succeeded, so a failed one leaves login untouched.
    login.Host = address.Host;
    login.Port = address.Port;
    if (login.User.empty())
        login.User = address.User;
    return true;
}
